#pragma once
// Every message sent gets a Message-ID with a random part, so that two sendings of the same job
// differ in those 32 hex digits alone. Tests that compare whole messages mask them.
#include <cctype>
#include <string>

namespace support {

// The message with the random part of its Message-ID header ("<" 32 lower-case hex digits "@")
// as zeros; a message without such a header comes back as it is, and so fails a comparison.
inline std::string MaskMessageId(std::string message) {
    const std::string head = "\r\nMessage-ID: <";
    const std::size_t at = message.find(head);
    if (at == std::string::npos) return message;
    const std::size_t from = at + head.size();
    constexpr std::size_t digits = 32;
    if (message.size() < from + digits + 1 || message[from + digits] != '@') return message;
    for (std::size_t i = from; i < from + digits; ++i) {
        const char c = message[i];
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return message;
    }
    message.replace(from, digits, digits, '0');
    return message;
}

}  // namespace support
