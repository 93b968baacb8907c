#pragma once
// What both systems' TLS share of a certificate's digest; for platform/ alone.
#include <string>

#include "platform/Tls.h"

namespace platform::internal {

// 64 lower-case hex digits, as CertificateReport carries it.
std::string HexOf(const Sha256Digest& digest);

}  // namespace platform::internal
