#pragma once
// The about window on screen, viewing a TAboutBox: a modal dialog over the main window.
#include <windows.h>

#include <memory>
#include <vector>

#include "app/About.h"
#include "view/win32/Dpi.h"
#include "view/win32/Fonts.h"
#include "view/win32/LinkPanel.h"
#include "view/win32/OwnedWindow.h"
#include "view/win32/Pictures.h"
#include "view/win32/SolidBrush.h"
#include "view/win32/Tooltips.h"

namespace win32view {

class AboutWindow final : public OwnedWindow {
public:
    enum Control : int { kPanel1 = 2001, kProgramIcon, kProductName, kVersion };
    // The client area at 96 dots per inch; at another density it scales.
    static constexpr int kClientWidth = 392;
    static constexpr int kClientHeight = 180;

    // Created hidden; the model must outlive it. Throws base::Exception when a window cannot be created.
    AboutWindow(TAboutBox& model, HWND owner);
    ~AboutWindow() override;

    // Shows the window centred on its owner with the owner disabled, and returns once it is
    // closed with the result IDOK (OK, Enter) or IDCANCEL (Escape, the system menu).
    int ShowModal();

    HWND Panel() const { return panel_->Handle(); }
    HWND Item(Control id) const { return GetDlgItem(id == kPanel1 ? Handle() : Panel(), id); }
    HWND OKButton() const { return GetDlgItem(Handle(), IDOK); }
    HWND Tooltip() const { return tooltips_->Handle(); }
    UINT Dpi() const { return dpi_; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A control with its place at 96 dots per inch and its font (none: it draws itself).
    struct Part {
        HWND control;
        DesignRect place;
        HFONT font;
    };
    std::vector<Part> Parts() const;
    void CreateControls();
    void Layout();
    void ChangeDpi(UINT dpi, const RECT& suggested);
    void Close(int result);

    TAboutBox& model_;
    HWND owner_;
    UINT dpi_ = 96;
    std::unique_ptr<WindowFonts> fonts_;
    Picture icon_;
    SolidBrush background_;
    std::unique_ptr<LinkPanel> panel_;
    std::unique_ptr<Tooltips> tooltips_;
    bool running_ = false;
    int result_ = IDCANCEL;
};

}  // namespace win32view
