#pragma once
// The Windows Cyrillic code page, in which the program's own Russian texts are written (W("...")
// turns a UTF-8 literal of this source into them). The edges convert with the run's working code
// page instead (base/CodePages.h, platform/SystemText.h).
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
