/*
 * Builds the about window from a TAboutBox model with plain Win32 controls and runs it as a modal
 * dialog. The constructor creates the window, its fonts and controls once and lays them out;
 * ShowModal then shows it, runs its own message loop and hides it again, so one object can be
 * shown repeatedly. OnMessage turns button, Escape and close requests into Close, which only sets
 * the result and the flag that the loop in ShowModal watches. Clicks on the link panel go straight
 * to the model.
 */
#include "view/win32/AboutWindow.h"

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "view/win32/Dpi.h"
#include "view/win32/Placement.h"
#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinAboutWindow";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

// The model's colour has red in the high byte, while a COLORREF has it in the low one: 0x112233
// becomes 0x00332211.
COLORREF FromRgb(unsigned rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

}  // namespace

AboutWindow::AboutWindow(TAboutBox& model, HWND owner)
    : model_(model),
      owner_(owner),
      icon_(ProgramPicture()),
      background_(FromRgb(model.Color)) {
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    // Created with no size, because the density is known only once there is a handle; Layout sets
    // the real size.
    CreateOwnWindow(windowClass, {kStyle, kExStyle, ToWide(model_.Caption), 0, 0, 0, 0, owner_, 0});
    dpi_ = DpiOf(Handle());
    fonts_ = std::make_unique<WindowFonts>(dpi_);
    CreateControls();
    Layout();
}

// The tooltips and the panel go while the window they were made on still exists; left to the
// member destructors, they would go after it.
AboutWindow::~AboutWindow() {
    tooltips_.reset();
    panel_.reset();
    DestroyOwnWindow();
}

// Places are x, y, width and height before scaling. The font pointers belong to fonts_, so the
// list is built anew for each layout and must not be kept across a font change.
std::vector<AboutWindow::Part> AboutWindow::Parts() const {
    return {
        {Panel(), {12, 12, 368, 122}, nullptr},
        {Item(kProgramIcon), {16, 16, model_.ProgramIcon.Width, model_.ProgramIcon.Height}, nullptr},
        {Item(kProductName), {122, 22, 226, 38}, fonts_->ProductName()},
        {Item(kVersion), {122, 86, 226, 16}, fonts_->Regular()},
        {OKButton(), {152, 146, 88, 22}, fonts_->Regular()},
    };
}

void AboutWindow::CreateControls() {
    panel_ = std::make_unique<LinkPanel>(
        Handle(), kPanel1, RECT{},
        LinkPanelLook{FromRgb(model_.Panel1.Color), model_.Panel1.Lowered, model_.Panel1.HandCursor});
    panel_->OnClick = [this] { model_.Panel1Click(); };
    // Windows sends WM_DRAWITEM to a control's parent, here the panel, which hands the drawing
    // back.
    panel_->OnDrawItem = [this](const DRAWITEMSTRUCT& item) { icon_.Draw(item.hDC, item.rcItem); };
    // The children take their own clicks (SS_NOTIFY), so only the panel's surface is the link.
    const struct {
        HWND parent;
        const wchar_t* windowClass;
        std::wstring text;
        DWORD style;
        int id;
    } controls[] = {
        {Panel(), L"STATIC", L"", SS_OWNERDRAW | SS_NOTIFY, kProgramIcon},
        {Panel(), L"STATIC", ToWideLabel(model_.ProductName.Caption), SS_NOPREFIX | SS_NOTIFY, kProductName},
        {Panel(), L"STATIC", ToWideLabel(model_.Version.Caption), SS_NOPREFIX | SS_NOTIFY, kVersion},
        {Handle(), L"BUTTON", ToWide(model_.OKButton.Caption),
         static_cast<DWORD>(WS_TABSTOP | (model_.OKButton.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)), IDOK},
    };
    for (const auto& control : controls)
        CreateControl(control.windowClass,
                      {WS_CHILD | WS_VISIBLE | control.style, 0, control.text, 0, 0, 0, 0, control.parent, control.id});

    tooltips_ = std::make_unique<Tooltips>(Handle());
    if (model_.ShowHint) tooltips_->Add(Panel(), ToWide(model_.Panel1.Hint));
}

// Places and sizes as the desktop view on Linux lays them out, at the window's density; what lies
// on the panel is placed in the panel.
// Every part in its place and font at the window's density, and the window around them.
void AboutWindow::Layout() {
    for (const Part& part : Parts()) {
        PlaceControl(part.control, Scaled(part.place, dpi_));
        if (part.font != nullptr) UseFont(part.control, part.font, true);
    }
    SizeForClient(Handle(), kClientWidth, kClientHeight, dpi_);
}

void AboutWindow::ChangeDpi(UINT dpi, const RECT& suggested) {
    const auto previous = std::exchange(fonts_, std::make_unique<WindowFonts>(dpi));  // in use until laid out
    // Layout reads both dpi_ and fonts_, so both are replaced before it runs.
    dpi_ = dpi;
    MoveToSuggested(Handle(), suggested);
    Layout();
}

int AboutWindow::ShowModal() {
    // A nested call would share running_ and result_ with the outer loop, so it is answered as
    // cancelled at once.
    if (running_) return IDCANCEL;
    CentreOver(Handle(), owner_);
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // An owner that was already disabled is left so afterwards.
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
        // Handles Tab, Enter and Escape; a message it has taken must not be dispatched again.
        if (IsDialogMessageW(Handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Needed after a GetMessageW failure, or the next ShowModal would return at once.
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
            // Escape arrives as IDCANCEL although no control has that id.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) Close(LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            Close(IDCANCEL);
            return 0;
        case WM_DPICHANGED:
            ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case DM_GETDEFID:
            // Tells IsDialogMessageW which button Enter presses when no other button has the
            // focus.
            return MAKELRESULT(IDOK, DC_HASDEFID);
        default:
            break;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
