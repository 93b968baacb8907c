#pragma once
// The log window on screen, viewing a TMailLogBox: the log's lines, read-only, newest last.
#include <windows.h>

#include "app/MailLogBox.h"
#include "view/win32/Fonts.h"
#include "view/win32/OwnedWindow.h"

namespace win32view {

class MailLogWindow final : public OwnedWindow {
public:
    // Created hidden; the model must outlive it. Throws base::Exception when a window cannot be created.
    explicit MailLogWindow(const TMailLogBox& model);
    ~MailLogWindow() override;

    // Shows what the model holds now, scrolled to the end, in front.
    void ShowLog();

    HWND Text() const { return text_; }
    HWND CloseButton() const { return close_; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout();

    const TMailLogBox& model_;
    WindowFonts fonts_;
    HFONT fixed_ = nullptr;
    HWND text_ = nullptr;
    HWND close_ = nullptr;
};

}  // namespace win32view
