#pragma once
// The log's note on a message that went to a relay over TLS whose certificate did not pass: the
// mail went, encrypted, yet nothing proved who received it.
#include <string>

#include "platform/Tls.h"

namespace delivery {

// One line: the server, what the check found, and the fingerprint to pin it by.
std::string UnverifiedCertificateNote(const std::string& host, const platform::CertificateReport& report);

}  // namespace delivery
