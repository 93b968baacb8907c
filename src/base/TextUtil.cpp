#include "base/TextUtil.h"

namespace base {

namespace {
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsTrimmed(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && IsTrimmed(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

std::string Copy(std::string_view s, long long from1, long long count) {
    if (from1 < 1) {
        // The part before the first character uses up count: Copy("abcdef", -1, 4) drops 2 and
        // returns "ab".
        count += from1 - 1;
        from1 = 1;
    }
    const auto size = static_cast<long long>(s.size());
    if (count <= 0 || from1 > size) return std::string();
    // Compared with what is left of s rather than by adding from1 and count, so a huge count
    // cannot overflow.
    if (count > size - from1 + 1) count = size - from1 + 1;
    return std::string(s.substr(static_cast<std::size_t>(from1 - 1), static_cast<std::size_t>(count)));
}

int Pos(std::string_view needle, std::string_view s) { return PosFrom(needle, s, 1); }

int PosFrom(std::string_view needle, std::string_view s, int from1) {
    // An empty needle counts as not found, where find alone would report a match at the start.
    if (needle.empty() || from1 < 1 || static_cast<std::size_t>(from1) > s.size()) return 0;
    const std::size_t at = s.find(needle, static_cast<std::size_t>(from1 - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool StartsText(std::string_view prefix, std::string_view s) {
    // Ignores case for A to Z; an empty prefix fits any text.
    return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

bool HoldsLineBreakOrNul(std::string_view s) {
    // The length 3 is given because a view made from the bare literal would end before the NUL.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string LowerHex(std::span<const unsigned char> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        text += LowerHexDigit(b >> 4);
        text += LowerHexDigit(b);
    }
    return text;
}

}  // namespace base
