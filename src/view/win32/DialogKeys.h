#pragma once
// The keyboard of a window that is not a dialog box, as a dialog box has it. The dialog manager
// (IsDialogMessage) moves between the WS_TABSTOP controls and takes the Alt letters; on top of it
// Tab leaves a multi-line field too (Enter still makes a new line there), Enter presses the focused
// button or else the default one, and Escape does what the window says. The default button is
// drawn as such while no other button has the focus.
#include <windows.h>

#include <functional>
#include <string>

namespace win32view {

class DialogKeys {
public:
    DialogKeys(HWND window, int defaultButton, std::function<void()> onEscape);

    // True when the message was taken; else the message loop dispatches it.
    bool Translate(MSG& message);

    // The answer to the dialog manager's WM_NEXTDLGCTL and DM_GETDEFID to the window.
    LRESULT Answer(UINT message, WPARAM wParam, LPARAM lParam);

    // The focus to the next (or previous) control of the Tab order.
    void MoveFocus(bool previous);

private:
    bool TranslateKey(const MSG& message);
    void PressButton(HWND button);
    void FollowFocus();

    HWND window_;
    int defaultButton_;
    std::function<void()> onEscape_;
    HWND shownDefault_ = nullptr;
    HWND followed_ = nullptr;  // the focus the default button was last chosen for
};

// The text with the letter marked as the Alt shortcut ("&"), at the first word that starts with it,
// else at its first place; an "&" of the text itself stays one.
std::wstring WithMnemonic(const std::wstring& text, wchar_t letter);

}  // namespace win32view
