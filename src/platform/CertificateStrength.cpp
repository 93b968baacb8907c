#include "platform/CertificateStrength.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

bool IsOutdated(const std::string& digest) {
    static const std::array<std::string_view, 4> outdated = {"MD2", "MD4", "MD5", "SHA-1"};
    return std::find(outdated.begin(), outdated.end(), digest) != outdated.end();
}

}  // namespace

std::optional<StrengthFault> CheckChainStrength(const std::vector<ChainCertificate>& chain) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const ChainCertificate& c = chain[i];
        const std::string whose = i == 0 ? "the server's certificate" : "a certificate of its chain";
        if ((c.KeyAlgorithm == "RSA" || c.KeyAlgorithm == "DSA") && c.KeyBits < MinimumKeyBits)
            return StrengthFault{CertificateFault::WeakKey, c.KeyAlgorithm, c.KeyBits,
                                 whose + " has a " + std::to_string(c.KeyBits) + "-bit " + c.KeyAlgorithm + " key"};
        if (!c.SelfSigned && IsOutdated(c.SignatureDigest))
            return StrengthFault{CertificateFault::WeakSignature, c.SignatureDigest, 0,
                                 whose + " is signed with " + c.SignatureDigest};
    }
    return std::nullopt;
}

std::string SignatureDigestOfOid(std::string_view oid) {
    static const std::array<std::pair<std::string_view, std::string_view>, 21> digests = {{
        {"1.2.840.113549.1.1.2", "MD2"},       {"1.2.840.113549.1.1.3", "MD4"},
        {"1.2.840.113549.1.1.4", "MD5"},       {"1.3.14.3.2.3", "MD5"},
        {"1.2.840.113549.1.1.5", "SHA-1"},     {"1.3.14.3.2.29", "SHA-1"},
        {"1.2.840.10040.4.3", "SHA-1"},        {"1.3.14.3.2.27", "SHA-1"},
        {"1.2.840.10045.4.1", "SHA-1"},        {"1.2.840.113549.1.1.14", "SHA-224"},
        {"1.2.840.113549.1.1.11", "SHA-256"},  {"1.2.840.113549.1.1.12", "SHA-384"},
        {"1.2.840.113549.1.1.13", "SHA-512"},  {"2.16.840.1.101.3.4.3.1", "SHA-224"},
        {"2.16.840.1.101.3.4.3.2", "SHA-256"}, {"2.16.840.1.101.3.4.3.3", "SHA-384"},
        {"2.16.840.1.101.3.4.3.4", "SHA-512"}, {"1.2.840.10045.4.3.1", "SHA-224"},
        {"1.2.840.10045.4.3.2", "SHA-256"},    {"1.2.840.10045.4.3.3", "SHA-384"},
        {"1.2.840.10045.4.3.4", "SHA-512"},
    }};
    for (const auto& [known, digest] : digests)
        if (known == oid) return std::string(digest);
    return std::string();
}

}  // namespace platform
