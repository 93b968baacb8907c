#pragma once
// The check of the server's certificate for the SChannel session: the system builds the chain and
// judges its trust and dates; the program's own rules judge the keys, the digests and the names.
#include <windows.h>
#include <wincrypt.h>

#include <optional>

#include "platform/Tls.h"

namespace platform::win32 {

// Nothing when the certificate passes; else what failed first, in this order: the strength of the
// chain, its trust (the anchors when given, else the system's store), its dates, its use, the host
// name. An accepted fingerprint stands for all but the strength of the server's own key.
std::optional<CertificateReport> CheckCertificate(PCCERT_CONTEXT leaf, const TlsClientSettings& settings);

}  // namespace platform::win32
