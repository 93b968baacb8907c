#pragma once
// The log window on screen, viewing a TMailLogBox: the log's lines, read-only, newest last.
#include <windows.h>

#include <memory>

#include "app/MailLogBox.h"
#include "view/win32/DialogKeys.h"
#include "view/win32/Fonts.h"
#include "view/win32/OwnedWindow.h"

namespace win32view {

class MailLogWindow final : public OwnedWindow {
public:
    // The size it opens with, at 96 dots per inch; at another density it scales.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    // Created hidden; the model must outlive it. It opens centred over the window given. Throws
    // base::Exception when a window cannot be created.
    MailLogWindow(const TMailLogBox& model, HWND centreOn);
    ~MailLogWindow() override;

    // Shows what the model holds now, scrolled to the end, in front.
    void ShowLog();

    HWND Text() const { return text_; }
    HWND CloseButton() const { return close_; }
    UINT Dpi() const { return dpi_; }

    // The keyboard as in a dialog box: Tab between the text and "Закрыть", Enter and Escape close.
    bool PreTranslate(MSG& message);

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout();
    void UseFonts(std::unique_ptr<WindowFonts> fonts);

    const TMailLogBox& model_;
    HWND centreOn_;
    UINT dpi_ = 96;
    std::unique_ptr<WindowFonts> fonts_;
    HWND text_ = nullptr;
    HWND close_ = nullptr;
    std::unique_ptr<DialogKeys> keys_;
};

}  // namespace win32view
