#pragma once
// The about window on screen, viewing a TAboutBox: a modal dialog over the main window.
#include <windows.h>

#include "app/About.h"
#include "view/win32/Fonts.h"
#include "view/win32/Pictures.h"

namespace win32view {

class AboutWindow {
public:
    enum Control : int { kPanel1 = 2001, kProgramIcon, kProductName, kVersion };
    static constexpr int kClientWidth = 392;
    static constexpr int kClientHeight = 180;

    // Created hidden; the model must outlive it.
    AboutWindow(TAboutBox& model, HWND owner);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    // Shows the window centred on the screen with the owner disabled, and returns once it is
    // closed with the result IDOK (OK, Enter) or IDCANCEL (Escape, the system menu).
    int ShowModal();

    HWND Handle() const { return window_; }
    HWND Panel() const { return panel_; }
    HWND Item(Control id) const { return GetDlgItem(id == kPanel1 ? window_ : panel_, id); }
    HWND OKButton() const { return GetDlgItem(window_, IDOK); }
    HWND Tooltip() const { return tooltip_; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandlePanel(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Close(int result);

    TAboutBox& model_;
    HWND owner_;
    WindowFonts fonts_;
    Picture icon_;
    HBRUSH background_;
    HBRUSH panelBackground_;
    HWND window_ = nullptr;
    HWND panel_ = nullptr;
    HWND tooltip_ = nullptr;
    bool running_ = false;
    int result_ = IDCANCEL;
    bool pressed_ = false;  // a left press on the panel's own surface, waiting for its release
};

}  // namespace win32view
