#include "view/win32/DialogKeys.h"

#include <utility>

namespace win32view {

namespace {

bool OfClass(HWND control, const wchar_t* name) {
    wchar_t found[16] = {};
    return control != nullptr && GetClassNameW(control, found, 16) > 0 && lstrcmpiW(found, name) == 0;
}

LONG_PTR StyleOf(HWND control) { return GetWindowLongPtrW(control, GWL_STYLE); }

bool IsMultilineField(HWND control) { return OfClass(control, L"Edit") && (StyleOf(control) & ES_MULTILINE); }

bool IsPushButton(HWND control) {
    if (!OfClass(control, L"Button")) return false;
    const LONG_PTR type = StyleOf(control) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// Only the system's push buttons draw the default frame; an owner-drawn one is left as it is.
bool DrawsDefault(HWND control) {
    const LONG_PTR type = StyleOf(control) & BS_TYPEMASK;
    return OfClass(control, L"Button") && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

void SetDefaultLook(HWND button, bool isDefault) {
    if (button != nullptr && DrawsDefault(button))
        SendMessageW(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

}  // namespace

DialogKeys::DialogKeys(HWND window, int defaultButton, std::function<void()> onEscape)
    : window_(window), defaultButton_(defaultButton), onEscape_(std::move(onEscape)) {}

bool DialogKeys::Translate(MSG& message) {
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
    const bool taken = TranslateKey(message) || IsDialogMessageW(window_, &message) != FALSE;
    FollowFocus();
    return taken;
}

bool DialogKeys::TranslateKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) return false;
    HWND focus = GetFocus();
    switch (message.wParam) {
        case VK_TAB:
            // A multi-line field would keep Tab, Shift+Tab and Ctrl+Tab for itself.
            if (!IsMultilineField(focus)) return false;
            MoveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return true;
        case VK_RETURN:
            if (IsMultilineField(focus) && !(StyleOf(focus) & ES_READONLY)) return false;  // a new line
            PressButton(IsPushButton(focus) ? focus : GetDlgItem(window_, defaultButton_));
            return true;
        case VK_ESCAPE:
            if (onEscape_) onEscape_();
            return true;
        default:
            return false;
    }
}

void DialogKeys::PressButton(HWND button) {
    if (button == nullptr || !IsWindowEnabled(button) || !IsWindowVisible(button)) return;
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

LRESULT DialogKeys::Answer(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DM_GETDEFID) return MAKELRESULT(defaultButton_, DC_HASDEFID);
    if (message != WM_NEXTDLGCTL) return 0;
    if (LOWORD(lParam) != 0)
        SetFocus(reinterpret_cast<HWND>(wParam));
    else
        MoveFocus(wParam != 0);
    return 0;
}

void DialogKeys::MoveFocus(bool previous) {
    HWND next = GetNextDlgTabItem(window_, GetFocus(), previous ? TRUE : FALSE);
    if (next == nullptr) return;
    SetFocus(next);
    // A field reached by the keyboard shows its whole text selected, ready to be typed over.
    if (OfClass(next, L"Edit")) SendMessageW(next, EM_SETSEL, 0, -1);
    FollowFocus();
}

void DialogKeys::FollowFocus() {
    HWND focus = GetFocus();
    if (focus == followed_ && shownDefault_ != nullptr) return;
    followed_ = focus;
    HWND wanted = focus != nullptr && IsChild(window_, focus) && DrawsDefault(focus) ? focus
                                                                                       : GetDlgItem(window_, defaultButton_);
    if (wanted == shownDefault_) return;
    SetDefaultLook(shownDefault_, false);
    SetDefaultLook(wanted, true);
    shownDefault_ = wanted;
}

std::wstring WithMnemonic(const std::wstring& text, wchar_t letter) {
    size_t at = std::wstring::npos;
    for (size_t i = 0; i < text.size() && at == std::wstring::npos; ++i)
        if (text[i] == letter && (i == 0 || text[i - 1] == L' ')) at = i;
    if (at == std::wstring::npos) at = text.find(letter);
    std::wstring marked;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == at) marked += L'&';
        if (text[i] == L'&') marked += L'&';
        marked += text[i];
    }
    return marked;
}

}  // namespace win32view
