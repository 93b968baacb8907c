#include "platform/Tls.h"

#include "base/TextUtil.h"
#include "platform/internal/TlsDigest.h"

namespace platform {

using base::HexValue;

std::optional<Sha256Digest> ParseSha256Fingerprint(std::string_view text) {
    Sha256Digest digest{};
    std::size_t at = 0;
    // 95 characters are 64 digits and 31 colons. With the length settled here, the indexing below
    // needs no further bounds checks.
    const bool colons = text.size() == 32 * 3 - 1;
    if (!colons && text.size() != 64) return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // The first pair has no colon before it; from the second on, the test also steps over the
        // separator.
        if (colons && i > 0 && text[at++] != ':') return std::nullopt;
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
        at += 2;
    }
    return digest;
}

std::string FingerprintText(const Sha256Digest& digest) {
    static const char* hex = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : digest) {
        if (!text.empty()) text += ':';
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

std::string internal::HexOf(const Sha256Digest& digest) {
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// Brings either accepted spelling to the display form; text that does not parse comes back
// unchanged instead of failing.
std::string FingerprintText(std::string_view hex) {
    const auto digest = ParseSha256Fingerprint(hex);
    return digest ? FingerprintText(*digest) : std::string(hex);
}

}  // namespace platform
