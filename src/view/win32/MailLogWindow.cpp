#include "view/win32/MailLogWindow.h"

#include <string>

#include "view/win32/Dpi.h"
#include "view/win32/Pictures.h"
#include "view/win32/Placement.h"
#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinMailLog";
constexpr int kCloseId = IDCANCEL;

}  // namespace

MailLogWindow::MailLogWindow(const TMailLogBox& model, HWND centreOn) : model_(model), centreOn_(centreOn) {
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.icon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    windowClass.smallIcon = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    CreateOwnWindow(windowClass, {WS_OVERLAPPEDWINDOW, 0, ToWide(model_.Caption), CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                  nullptr, 0});
    text_ = CreateControl(L"EDIT", {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                        ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                                    WS_EX_CLIENTEDGE, L"", 0, 0, 0, 0, Handle(), 0});
    close_ = CreateControl(L"BUTTON", {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0,
                                       WithMnemonic(ToWide(model_.CloseCaption), L'З'), 0, 0, 0, 0, Handle(),
                                       kCloseId});
    keys_ = std::make_unique<DialogKeys>(Handle(), kCloseId, [this] { ShowWindow(Handle(), SW_HIDE); });
    dpi_ = DpiOf(Handle());
    UseFonts(std::make_unique<WindowFonts>(dpi_));
    SetWindowPos(Handle(), nullptr, 0, 0, Scaled(kWidth, dpi_), Scaled(kHeight, dpi_),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);  // its outer size: the user may change it
    Layout();
}

MailLogWindow::~MailLogWindow() { DestroyOwnWindow(); }

void MailLogWindow::UseFonts(std::unique_ptr<WindowFonts> fonts) {
    UseFont(text_, fonts->Fixed(), true);
    UseFont(close_, fonts->Regular(), true);
    fonts_ = std::move(fonts);  // the fonts before go once nothing uses them
}

void MailLogWindow::Layout() {
    if (close_ == nullptr) return;  // sized while it is being created
    RECT client{};
    GetClientRect(Handle(), &client);
    const int buttonWidth = Scaled(110, dpi_), buttonHeight = Scaled(24, dpi_), margin = Scaled(10, dpi_);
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
    if (!IsWindowVisible(Handle())) CentreOver(Handle(), centreOn_);
    ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(Handle());
    // Newest last: the end in view.
    const LRESULT length = SendMessageW(text_, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(text_, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
    SetFocus(text_);
}

bool MailLogWindow::PreTranslate(MSG& message) {
    if (Handle() == nullptr || !IsWindowVisible(Handle())) return false;
    return keys_->Translate(message);
}

LRESULT MailLogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Layout();
            return 0;
        case WM_DPICHANGED: {
            // A monitor of another density: the size the system suggests, the fonts anew.
            dpi_ = HIWORD(wParam);
            UseFonts(std::make_unique<WindowFonts>(dpi_));
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            Layout();  // the size may be the same, and then no WM_SIZE comes
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kCloseId) ShowWindow(Handle(), SW_HIDE);
            return 0;
        case DM_GETDEFID:
        case WM_NEXTDLGCTL:
            return keys_ != nullptr ? keys_->Answer(message, wParam, lParam) : 0;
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
