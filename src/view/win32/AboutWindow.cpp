#include "view/win32/AboutWindow.h"

#include <commctrl.h>

#include <string>

#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinAboutWindow";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

COLORREF FromRgb(unsigned rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

HWND AddChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style, int id, int x, int y,
              int width, int height, HFONT font) {
    HWND control = CreateControl(windowClass, {WS_CHILD | WS_VISIBLE | style, 0, text, x, y, width, height, parent, id});
    UseFont(control, font);
    return control;
}

}  // namespace

AboutWindow::AboutWindow(TAboutBox& model, HWND owner)
    : model_(model),
      owner_(owner),
      icon_(ProgramPicture()),
      background_(FromRgb(model.Color)) {
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    CreateOwnWindow(windowClass, {kStyle, kExStyle, ToWide(model_.Caption), 0, 0, frame.right - frame.left,
                                  frame.bottom - frame.top, owner_, 0});
    CreateControls();
}

AboutWindow::~AboutWindow() {
    tooltips_.reset();
    panel_.reset();
    DestroyOwnWindow();
}

// Places and sizes as the desktop view on Linux lays them out.
void AboutWindow::CreateControls() {
    panel_ = std::make_unique<LinkPanel>(
        Handle(), kPanel1, RECT{12, 12, 380, 134},
        LinkPanelLook{FromRgb(model_.Panel1.Color), model_.Panel1.Lowered, model_.Panel1.HandCursor});
    panel_->OnClick = [this] { model_.Panel1Click(); };
    panel_->OnDrawItem = [this](const DRAWITEMSTRUCT& item) { icon_.Draw(item.hDC, item.rcItem); };
    // The children take their own clicks (SS_NOTIFY), so only the panel's surface is the link.
    AddChild(Panel(), L"STATIC", L"", SS_OWNERDRAW | SS_NOTIFY, kProgramIcon, 16, 16, model_.ProgramIcon.Width,
             model_.ProgramIcon.Height, fonts_.Regular());
    AddChild(Panel(), L"STATIC", ToWideLabel(model_.ProductName.Caption), SS_NOPREFIX | SS_NOTIFY, kProductName, 122, 22,
             226, 38, fonts_.ProductName());
    AddChild(Panel(), L"STATIC", ToWideLabel(model_.Version.Caption), SS_NOPREFIX | SS_NOTIFY, kVersion, 122, 86, 226,
             16, fonts_.Regular());
    AddChild(Handle(), L"BUTTON", ToWide(model_.OKButton.Caption),
             WS_TABSTOP | (model_.OKButton.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), IDOK, 152, 146, 88, 22,
             fonts_.Regular());

    tooltips_ = std::make_unique<Tooltips>(Handle());
    if (model_.ShowHint) tooltips_->Add(Panel(), ToWide(model_.Panel1.Hint));
}

int AboutWindow::ShowModal() {
    if (running_) return IDCANCEL;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    SetWindowPos(Handle(), HWND_TOP, work.left + (work.right - work.left - (frame.right - frame.left)) / 2,
                 work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2, 0, 0, SWP_NOSIZE);
    const bool ownerEnabled = owner_ != nullptr && IsWindowEnabled(owner_);
    if (ownerEnabled) EnableWindow(owner_, FALSE);
    running_ = true;
    result_ = IDCANCEL;
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    SetFocus(OKButton());

    MSG message;
    while (running_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: the loop below this one must see the request too.
            PostQuitMessage(static_cast<int>(message.wParam));
            running_ = false;
            break;
        }
        if (got == -1) break;
        if (IsDialogMessageW(Handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    running_ = false;
    // The owner comes back before the window goes, so the activation returns to it.
    if (ownerEnabled) EnableWindow(owner_, TRUE);
    ShowWindow(Handle(), SW_HIDE);
    return result_;
}

void AboutWindow::Close(int result) {
    result_ = result;
    running_ = false;
}

LRESULT AboutWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(Handle(), &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, background_.Handle());
            return TRUE;
        }
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(background_.Handle());
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) Close(LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            Close(IDCANCEL);
            return 0;
        case DM_GETDEFID:
            return MAKELRESULT(IDOK, DC_HASDEFID);
        default:
            break;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
