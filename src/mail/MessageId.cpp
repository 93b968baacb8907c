#include "mail/MessageId.h"

#include <array>
#include <cstdint>

#include "base/TextUtil.h"
#include "platform/Random.h"

namespace {

constexpr std::string_view NobodysDomain = "delvorin.invalid";

bool IsAtomByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F) return false;
    return std::string_view("()<>[]:;@\\,.\"").find(c) == std::string_view::npos;
}

// The right side must stay a plain dot-atom: anything else could break the field or the brackets.
bool IsDotAtom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    char previous = 0;
    for (const char c : text) {
        if (c == '.' ? previous == '.' : !IsAtomByte(c)) return false;
        previous = c;
    }
    return true;
}

std::string_view DomainOf(std::string_view address) {
    const std::size_t at = address.rfind('@');
    const std::string_view domain = at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
    return IsDotAtom(domain) ? domain : NobodysDomain;
}

}  // namespace

std::string NewMessageId(std::string_view senderAddress) {
    std::array<std::uint8_t, 16> random{};
    platform::RandomBytes(random.data(), random.size());
    std::string id = "<";
    id += base::LowerHex(random);
    id += '@';
    id += DomainOf(senderAddress);
    id += '>';
    return id;
}
