/*
 * Shows the model's log lines in a read-only edit box with a close button below it. The window is
 * created once and hidden, and closing it hides it again; ShowLog copies the lines out of the
 * model at each call, so lines added while the window is open appear at the next call. The window
 * finds its object through its user data, which is set after creation and cleared before
 * destruction.
 */
#include "view/win32/MailLogWindow.h"

#include <string>

#include "view/win32/Pictures.h"
#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinMailLog";
constexpr int kCloseId = IDCANCEL;

}  // namespace

MailLogWindow::MailLogWindow(const TMailLogBox& model) : model_(model) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    windowClass.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    windowClass.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    RegisterClassExW(&windowClass);
    window_ = CreateWindowExW(0, kWindowClass, ToWide(model_.Caption).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 640, 400, nullptr, nullptr, instance, this);
    // Set once creation has returned, so messages sent during creation get the default handling.
    // That is why the constructor calls Layout itself at the end.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                            0, 0, 0, 0, window_, nullptr, instance, nullptr);
    close_ = CreateWindowExW(0, L"BUTTON", ToWide(model_.CloseCaption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                             0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCloseId)), instance,
                             nullptr);
    fixed_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    UseFont(text_, fixed_);
    UseFont(close_, fonts_.Regular());
    Layout();
}

MailLogWindow::~MailLogWindow() {
    if (window_ != nullptr) {
        // Cleared first, so the messages sent during destruction no longer reach this object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // Deleted after the window, when the edit box that used it is gone.
    if (fixed_ != nullptr) DeleteObject(fixed_);
}

void MailLogWindow::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int buttonWidth = 110, buttonHeight = 24, margin = 10;
    // Three margins: above the text, between text and button, and below the button. A client area
    // of 600 by 350 gives a text box of 580 by 296 ending at 306, and a button at 480, 316.
    MoveWindow(text_, margin, margin, client.right - 2 * margin, client.bottom - 3 * margin - buttonHeight, TRUE);
    MoveWindow(close_, client.right - margin - buttonWidth, client.bottom - margin - buttonHeight, buttonWidth,
               buttonHeight, TRUE);
}

void MailLogWindow::ShowLog() {
    std::wstring text;
    if (model_.Lines().Empty()) {
        text = ToWide(model_.Note());
    } else {
        bool first = true;
        for (const std::string& line : model_.Lines()) {
            // The break goes before each line but the first, so the text does not end in an empty
            // line.
            if (!first) text += L"\r\n";
            first = false;
            text += ToWide(line);
        }
    }
    SetWindowTextW(text_, text.c_str());
    // SW_SHOW would leave a minimized window minimized.
    ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window_);
    // Newest last: the end in view.
    const LRESULT length = SendMessageW(text_, WM_GETTEXTLENGTH, 0, 0);
    // Both ends of the selection at the text's length put the caret after the last character
    // without selecting anything; the next message scrolls to it.
    SendMessageW(text_, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK MailLogWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<MailLogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view != nullptr) {
        switch (message) {
            case WM_SIZE:
                view->Layout();
                return 0;
            case WM_COMMAND:
                if (LOWORD(wParam) == kCloseId) ShowWindow(window, SW_HIDE);
                return 0;
            case WM_CLOSE:
                // Closing only hides it: the program goes on, and the next showing reads the log again.
                ShowWindow(window, SW_HIDE);
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win32view
