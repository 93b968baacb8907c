#pragma once
// Whether the keys and signatures of a server's certificate chain are strong enough to stand for the
// server, however trusted the authority that signed it: one line for every system, drawn here
// rather than by the system's TLS library, so that every build refuses the same chains alike.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Tls.h"

namespace platform {

constexpr int MinimumKeyBits = 2048;  // for RSA and DSA keys

// What the rule looks at in one certificate of the chain.
struct ChainCertificate {
    std::string KeyAlgorithm;     // "RSA", "DSA", "EC" or another name
    int KeyBits = 0;              // of an RSA modulus or a DSA prime; 0 where unknown
    std::string SignatureDigest;  // "SHA-256", "SHA-1", "MD5"...; empty where unknown
    // The top of the chain, signed by itself: its own signature proves nothing, so it does not count.
    bool SelfSigned = false;
};

struct StrengthFault {
    CertificateFault Fault;     // WeakKey or WeakSignature
    std::string Algorithm;      // the short key's type, or the outdated digest
    int KeyBits = 0;            // WeakKey: the key's length
    std::string Detail;         // in English, for the log of the TLS layer
};

// The first weak certificate from the server's own (first) to the root: an RSA or DSA key under
// MinimumKeyBits, or a signature with MD2, MD4, MD5 or SHA-1. Nothing when the chain is strong.
std::optional<StrengthFault> CheckChainStrength(const std::vector<ChainCertificate>& chain);

// The digest of a signature algorithm given by its object identifier in dotted form
// ("1.2.840.113549.1.1.11" is "SHA-256"); empty for one not known here.
std::string SignatureDigestOfOid(std::string_view oid);

}  // namespace platform
