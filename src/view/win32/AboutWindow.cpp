/*
 * Shows the about box as a modal window with its own message loop. The constructor creates the
 * hidden window and its controls once; ShowModal then centres it, disables the owner and pumps
 * messages until Close clears running_, and returns the stored result. Messages reach the object
 * through the pointer in GWLP_USERDATA, with WindowProc serving the window and PanelProc the
 * panel. A press and release on the panel's bare surface calls the model's Panel1Click.
 */
#include "view/win32/AboutWindow.h"

#include <commctrl.h>

#include <string>

#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinAboutWindow";
constexpr wchar_t kPanelClass[] = L"DelvorinLinkPanel";
// WS_CLIPCHILDREN keeps the background fill from painting over the controls. WS_VISIBLE is absent,
// so nothing appears before ShowModal.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

// Takes 0xRRGGBB, while COLORREF keeps red in the low byte: 0xff8000 becomes 0x0080ff.
COLORREF FromRgb(unsigned rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb".
std::wstring LabelText(const std::string& cp1251) {
    std::wstring text;
    for (const wchar_t c : ToWide(cp1251)) {
        if (c == L'\n') text += L'\r';
        text += c;
    }
    return text;
}

// For a child window the menu argument carries the control's id, which comes back in the low word
// of WM_COMMAND's wParam.
HWND AddChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style, int id, int x, int y,
              int width, int height, HFONT font) {
    HWND control = CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    UseFont(control, font);
    return control;
}

}  // namespace

AboutWindow::AboutWindow(TAboutBox& model, HWND owner)
    : model_(model),
      owner_(owner),
      icon_(ProgramPicture()),
      background_(CreateSolidBrush(FromRgb(model.Color))),
      panelBackground_(CreateSolidBrush(FromRgb(model.Panel1.Color))) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    // The result is not checked: for a second AboutWindow the class already exists, the call fails
    // and the existing class is used.
    RegisterClassW(&windowClass);
    WNDCLASSW panelClass{};
    panelClass.lpfnWndProc = PanelProc;
    panelClass.hInstance = instance;
    panelClass.lpszClassName = kPanelClass;
    RegisterClassW(&panelClass);

    RECT frame{0, 0, kClientWidth, kClientHeight};
    // Grows the client size to the full frame. The left and top edges turn negative, so the
    // window's size is the difference of the edges, not right and bottom alone.
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    // this travels as the creation parameter and is picked up in WM_NCCREATE. The position 0,0 is
    // provisional, as ShowModal moves the window.
    window_ = CreateWindowExW(kExStyle, kWindowClass, ToWide(model_.Caption).c_str(), kStyle, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, owner_, nullptr, instance, this);
    CreateControls();
}

AboutWindow::~AboutWindow() {
    // The tooltip is owned by window_ and would be destroyed along with it, so it goes first,
    // while its handle is still valid.
    if (tooltip_ != nullptr) DestroyWindow(tooltip_);
    if (window_ != nullptr) {
        // Destroying a window sends it more messages. With the pointers cleared they go to
        // DefWindowProcW and not into an object being torn down.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        SetWindowLongPtrW(panel_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // The brushes go after the windows that paint with them.
    DeleteObject(background_);
    DeleteObject(panelBackground_);
}

// Places and sizes as the desktop view on Linux lays them out.
void AboutWindow::CreateControls() {
    panel_ = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 12, 12, 368, 122, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPanel1)), GetModuleHandleW(nullptr), this);
    // PanelProc does not read the creation parameter, so the pointer is set here, before the
    // children are added and the panel is asked for their colours and drawing.
    SetWindowLongPtrW(panel_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The children take their own clicks (SS_NOTIFY), so only the panel's surface is the link.
    AddChild(panel_, L"STATIC", L"", SS_OWNERDRAW | SS_NOTIFY, kProgramIcon, 16, 16, model_.ProgramIcon.Width,
             model_.ProgramIcon.Height, fonts_.Regular());
    AddChild(panel_, L"STATIC", LabelText(model_.ProductName.Caption), SS_NOPREFIX | SS_NOTIFY, kProductName, 122, 22,
             226, 38, fonts_.ProductName());
    AddChild(panel_, L"STATIC", LabelText(model_.Version.Caption), SS_NOPREFIX | SS_NOTIFY, kVersion, 122, 86, 226,
             16, fonts_.Regular());
    // The id IDOK makes a click arrive as the same command that DM_GETDEFID names for Enter. The
    // button is centred under the panel: 152 + 88/2 and 12 + 368/2 are both 196.
    AddChild(window_, L"BUTTON", ToWide(model_.OKButton.Caption),
             WS_TABSTOP | (model_.OKButton.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), IDOK, 152, 146, 88, 22,
             fonts_.Regular());

    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (model_.ShowHint) {
        std::wstring hint = ToWide(model_.Panel1.Hint);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // uId is a window handle here, and the tooltip subclasses that window to see its mouse
        // messages, so the message loop need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(panel_);
        tool.lpszText = hint.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

int AboutWindow::ShowModal() {
    // A call made while the box is already open, for instance from a handler run by its own loop,
    // returns at once and leaves the open box alone.
    if (running_) return IDCANCEL;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{};
    GetWindowRect(window_, &frame);
    // Centres in the work area, which excludes the taskbar: a frame 400 wide in an area from 0 to
    // 1920 starts at 760.
    SetWindowPos(window_, HWND_TOP, work.left + (work.right - work.left - (frame.right - frame.left)) / 2,
                 work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2, 0, 0, SWP_NOSIZE);
    // Remembers whether the owner was enabled, so one that somebody else had disabled is not
    // enabled at the end.
    const bool ownerEnabled = owner_ != nullptr && IsWindowEnabled(owner_);
    if (ownerEnabled) EnableWindow(owner_, FALSE);
    running_ = true;
    // The result stands at cancel unless Close sets another, so a loop that ends on quit or an
    // error returns that.
    result_ = IDCANCEL;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(OKButton());

    MSG message;
    while (running_) {
        // No window filter, so the thread's other windows and timers are served while the box is
        // open.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: the loop below this one must see the request too.
            PostQuitMessage(static_cast<int>(message.wParam));
            running_ = false;
            break;
        }
        // On an error message holds nothing to dispatch; leaving the loop still enables the owner
        // and hides the box.
        if (got == -1) break;
        // Handles Tab, Enter and Esc as a dialog would. Enter asks for DM_GETDEFID, and Esc
        // arrives as WM_COMMAND with IDCANCEL.
        if (IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    running_ = false;
    // The owner comes back before the window goes, so the activation returns to it.
    if (ownerEnabled) EnableWindow(owner_, TRUE);
    ShowWindow(window_, SW_HIDE);
    return result_;
}

// Only records the outcome. ShowModal notices it once the current message has been handled, and
// hides the window itself.
void AboutWindow::Close(int result) {
    result_ = result;
    running_ = false;
}

LRESULT CALLBACK AboutWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // window_ is set here because Handle uses it for messages sent before CreateWindowExW returns.
    // Messages that come even earlier find no pointer and get the default handling.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
        static_cast<AboutWindow*>(created->lpCreateParams)->window_ = window;
    }
    auto* view = reinterpret_cast<AboutWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return view->Handle(message, wParam, lParam);
}

LRESULT AboutWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The class has no background brush, so the fill is done here, and TRUE tells Windows that
        // the erasing is done.
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
            return TRUE;
        }
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(background_);
        case WM_COMMAND:
            // Covers the button as well as the keys that IsDialogMessageW turns into commands.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) Close(LOWORD(wParam));
            return 0;
        // Not passed on to DefWindowProcW, which would destroy the window; it is kept for the next
        // ShowModal.
        case WM_CLOSE:
            Close(IDCANCEL);
            return 0;
        case DM_GETDEFID:
            return MAKELRESULT(IDOK, DC_HASDEFID);
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK AboutWindow::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<AboutWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return view->HandlePanel(message, wParam, lParam);
}

LRESULT AboutWindow::HandlePanel(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(panel_, &client);
            HDC dc = reinterpret_cast<HDC>(wParam);
            FillRect(dc, &client, panelBackground_);
            DrawEdge(dc, &client, model_.Panel1.Lowered ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // The text colour settings cover the area behind the letters, and the returned brush
            // fills the rest of the label. The brush stays the view's to delete.
            SetBkColor(dc, FromRgb(model_.Panel1.Color));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(panelBackground_);
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The icon is the panel's only owner-drawn child, so the control id needs no check.
            // The panel colour goes under it first.
            FillRect(item->hDC, &item->rcItem, panelBackground_);
            icon_.Draw(item->hDC, item->rcItem);
            return TRUE;
        }
        // A child's default handling offers this message to its parent first, so the panel also
        // decides the cursor over its labels; wParam names the window under the mouse.
        case WM_SETCURSOR:
            // The hand on the panel's surface, the arrow over what lies on it.
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<HWND>(wParam) == panel_ && model_.Panel1.HandCursor
                                                ? IDC_HAND
                                                : IDC_ARROW));
            return TRUE;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            // With the capture the panel gets the release even when the mouse has left it, so
            // pressed_ cannot stay set.
            SetCapture(panel_);
            return 0;
        case WM_LBUTTONUP: {
            // Saved first, because ReleaseCapture sends WM_CAPTURECHANGED, which clears pressed_.
            const bool click = pressed_;
            pressed_ = false;
            ReleaseCapture();
            // Under capture the coordinates can be negative, so each word is read as signed:
            // 0xfffb means -5, not 65531.
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client{};
            GetClientRect(panel_, &client);
            // The release must be inside the panel and not over a child, so dragging onto a label
            // or off the panel cancels the click.
            if (click && PtInRect(&client, point) && ChildWindowFromPoint(panel_, point) == panel_) model_.Panel1Click();
            return 0;
        }
        // Capture taken by another window cancels a press in progress.
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(panel_, message, wParam, lParam);
}

}  // namespace win32view
