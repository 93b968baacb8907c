#pragma once
// Text between the window models (bytes of the Windows Cyrillic code page) and the UTF-16 of
// the Unicode Win32 calls. The models' own texts are Windows-1251 whatever the system's code
// page, so the view converts with that one and never with the system's.
#include <string>
#include <string_view>

namespace win32view {

inline constexpr unsigned kModelCodePage = 1251;

std::wstring ToWide(std::string_view cp1251);
// Characters the code page lacks become "?".
std::string FromWide(std::wstring_view text);
// For a static control, which breaks lines at "\n" only with CR LF.
std::wstring ToWideLabel(std::string_view cp1251);

}  // namespace win32view
