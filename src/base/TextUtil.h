#pragma once
// Byte-string helpers; positions count from 1 where a name says so.
#include <span>
#include <string>
#include <string_view>

namespace base {

// Trim blanks and control bytes (0x00 to 0x20).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII only, whatever the C library's locale: a byte of the code page is never a letter or digit here.
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A hexadecimal digit of either case as 0 to 15; -1 for any other byte.
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// The low four bits of value as a lower-case hexadecimal digit.
inline char LowerHexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }
// Each byte as two lower-case hexadecimal digits, the high one first.
std::string LowerHex(std::span<const unsigned char> bytes);

// Only the ASCII letters change.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive

// The count bytes from the 1-based position from1; positions outside the text give what lies inside.
std::string Copy(std::string_view s, long long from1, long long count);
// 1-based position of needle in s, 0 when absent (an empty needle is absent).
int Pos(std::string_view needle, std::string_view s);
int PosFrom(std::string_view needle, std::string_view s, int from1);

bool StartsText(std::string_view prefix, std::string_view s);  // ASCII case-insensitive
// CR, LF or NUL: what would break a protocol or header line if sent as is.
bool HoldsLineBreakOrNul(std::string_view s);
std::string IntToStr(long long value);

}  // namespace base
