#pragma once
// The message box and the default error display of the desktop program.
#include <windows.h>

#include <functional>

#include "app/UserDialogs.h"

namespace win32view {

class Win32UserDialogs final : public TUserDialogs {
public:
    // The boxes sit over the window this gives, or over the desktop when it gives none.
    explicit Win32UserDialogs(std::function<HWND()> owner = nullptr);

    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    // Yes and No, with No as the default button.
    bool Ask(const std::string& text) override;

private:
    HWND Owner() const;
    std::function<HWND()> owner_;
};

}  // namespace win32view
