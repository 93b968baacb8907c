#include "view/win32/Win32UserDialogs.h"

#include <utility>

#include "view/win32/WideText.h"

namespace win32view {

Win32UserDialogs::Win32UserDialogs(std::function<HWND()> owner) : owner_(std::move(owner)) {}

HWND Win32UserDialogs::Owner() const {
    HWND owner = owner_ ? owner_() : nullptr;
    // A hidden owner would keep the box out of sight while the program waits in the tray.
    return owner != nullptr && IsWindowVisible(owner) ? owner : nullptr;
}

void Win32UserDialogs::ShowMessage(const std::string& text) {
    MessageBoxW(Owner(), ToWide(text).c_str(), ToWide(kApplicationTitle).c_str(), MB_OK);
}

void Win32UserDialogs::ShowError(const std::string& text) {
    MessageBoxW(Owner(), ToWide(text).c_str(), ToWide(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

bool Win32UserDialogs::Ask(const std::string& text) {
    return MessageBoxW(Owner(), ToWide(text).c_str(), ToWide(kApplicationTitle).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace win32view
