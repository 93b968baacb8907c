#include "view/win32/WideText.h"

#include <windows.h>

namespace win32view {

std::wstring ToWide(std::string_view cp1251) {
    if (cp1251.empty()) return {};
    const int size = static_cast<int>(cp1251.size());
    // The explicit size means no terminating null is needed or counted, so the result has exactly
    // length characters and embedded nulls survive.
    const int length = MultiByteToWideChar(kModelCodePage, 0, cp1251.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(kModelCodePage, 0, cp1251.data(), size, wide.data(), length);
    return wide;
}

std::string FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(kModelCodePage, 0, text.data(), size, nullptr, 0, "?", nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(kModelCodePage, 0, text.data(), size, bytes.data(), length, "?", nullptr);
    return bytes;
}

std::wstring ToWideLabel(std::string_view cp1251) {
    std::wstring text;
    for (const wchar_t c : ToWide(cp1251)) {
        if (c == L'\n') text += L'\r';
        text += c;
    }
    return text;
}

}  // namespace win32view
