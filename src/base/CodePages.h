#pragma once
// The single-byte Windows code pages (874, 1250 to 1258) and UTF-8, for the edges where the
// program's text meets a Unicode world: the desktop view, the Linux file system and its messages.
#include <string>
#include <string_view>

namespace base {

// Whether the code page is one of those converted here.
bool IsSingleByteCodePage(int codePage);
// Bytes the code page lacks become U+FFFD. A code page not converted here counts as 1251, the
// program's own.
std::string CodePageToUtf8(int codePage, std::string_view bytes);
// Characters the code page lacks, and malformed UTF-8, become "?".
std::string Utf8ToCodePage(int codePage, std::string_view utf8);

}  // namespace base
