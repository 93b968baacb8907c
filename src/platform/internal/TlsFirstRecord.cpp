#include "platform/internal/TlsFirstRecord.h"

#include <algorithm>

namespace platform::internal {

FirstBytes JudgeFirstBytes(std::string_view received) {
    constexpr unsigned char Alert = 21, Handshake = 22, MajorVersion = 3;
    if (received.empty()) return FirstBytes::TooFew;
    const auto type = static_cast<unsigned char>(received[0]);
    if (type != Alert && type != Handshake) return FirstBytes::NotTls;
    if (received.size() < 2) return FirstBytes::TooFew;
    return static_cast<unsigned char>(received[1]) == MajorVersion ? FirstBytes::Tls : FirstBytes::NotTls;
}

std::string PlainTextExcerpt(std::string_view received) {
    constexpr std::size_t MaxChars = 80;
    std::string text;
    for (const char c : received) {
        if (c == '\r' || c == '\n' || text.size() == MaxChars) break;
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

int HandshakeLimit(int limitMs, const TlsClientSettings& settings) {
    if (settings.HandshakeLimitMs <= 0) return limitMs;
    return limitMs > 0 ? std::min(limitMs, settings.HandshakeLimitMs) : settings.HandshakeLimitMs;
}

}  // namespace platform::internal
