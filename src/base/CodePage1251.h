#pragma once
// Conversion between the Windows Cyrillic code page and UTF-8, for the edges where text meets
// a UTF-8 world (the desktop view, the Linux file system, test fixtures written in UTF-8 source).
#include <string>
#include <string_view>

namespace base {

// Bytes the code page lacks (0x98) become U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);
// Characters the code page lacks become "?".
std::string Utf8ToCp1251(std::string_view utf8);

// A UTF-8 literal of the program's own Russian texts as code-page bytes: W("Отправить").
inline std::string W(std::string_view utf8) { return Utf8ToCp1251(utf8); }

}  // namespace base
