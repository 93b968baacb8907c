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
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.icon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    windowClass.smallIcon = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    CreateOwnWindow(windowClass, {WS_OVERLAPPEDWINDOW, 0, ToWide(model_.Caption), CW_USEDEFAULT, CW_USEDEFAULT, 640,
                                  400, nullptr, 0});
    text_ = CreateControl(L"EDIT", {WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                        ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                                    WS_EX_CLIENTEDGE, L"", 0, 0, 0, 0, Handle(), 0});
    close_ = CreateControl(L"BUTTON", {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, ToWide(model_.CloseCaption), 0, 0, 0, 0,
                                       Handle(), kCloseId});
    fixed_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    UseFont(text_, fixed_);
    UseFont(close_, fonts_.Regular());
    Layout();
}

MailLogWindow::~MailLogWindow() {
    DestroyOwnWindow();
    if (fixed_ != nullptr) DeleteObject(fixed_);
}

void MailLogWindow::Layout() {
    if (close_ == nullptr) return;  // sized while it is being created
    RECT client{};
    GetClientRect(Handle(), &client);
    const int buttonWidth = 110, buttonHeight = 24, margin = 10;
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
            if (!first) text += L"\r\n";
            first = false;
            text += ToWide(line);
        }
    }
    SetWindowTextW(text_, text.c_str());
    ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(Handle());
    // Newest last: the end in view.
    const LRESULT length = SendMessageW(text_, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(text_, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
}

LRESULT MailLogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Layout();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCloseId) ShowWindow(Handle(), SW_HIDE);
            return 0;
        case WM_CLOSE:
            // Closing only hides it: the program goes on, and the next showing reads the log again.
            ShowWindow(Handle(), SW_HIDE);
            return 0;
        default:
            break;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
