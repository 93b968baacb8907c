#include "view/win32/MainWindow.h"

#include <commctrl.h>

#include <vector>

#include "base/TextUtil.h"
#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// The minimize button sends the window to the tray, once the minimizing itself is done.
constexpr UINT kMinimized = WM_APP + 20;
// The end of the message loop, asked for by the model; it goes with the window if that goes first.
constexpr UINT kQuit = WM_APP + 21;

int FieldNumber(const std::string& controlName) {
    if (controlName.size() != 5 || controlName.compare(0, 4, "Edit") != 0) return 0;
    const char digit = controlName[4];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The memo shows the lines as they are, CR LF between them.
std::wstring MemoText(const TMemo& memo) {
    std::wstring text;
    bool first = true;
    for (const std::string& line : memo.Lines()) {
        if (!first) text += L"\r\n";
        first = false;
        text += ToWide(line);
    }
    return text;
}

}  // namespace

MainWindow::MainWindow(TForm1& model)
    : model_(model),
      banner_(BannerPicture()),
      aboutPicture_(AboutPicture()),
      face_(GetSysColorBrush(COLOR_BTNFACE)) {
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.icon = ProgramIcon(GetSystemMetrics(SM_CXICON));
    windowClass.smallIcon = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    CreateOwnWindow(windowClass, {kStyle, 0, ToWide(model_.Caption), CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, 0});
    CreateControls();

    model_.OnChanged = [this](const std::string& controlName) {
        if (typing_) return;
        if (controlName == "Memo1")
            ShowMemo();
        else if (controlName == "CheckBox1")
            SendMessageW(Item(kCheckBox1), BM_SETCHECK, model_.CheckBox1.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        else if (controlName == "Visible")
            FollowModelVisibility();
        else if (controlName == "Status")
            ShowStatus();
        else if (controlName == "Button3")
            ShowTestLetterState();
        else
            ShowField(controlName);
    };
}

MainWindow::~MainWindow() {
    model_.OnChanged = nullptr;
    tooltips_.reset();
    DestroyOwnWindow();
}

HWND MainWindow::AddControl(const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle, int id,
                            int x, int y, int width, int height, HFONT font) {
    HWND control = CreateControl(
        windowClass, {WS_CHILD | WS_VISIBLE | style, exStyle, ToWideLabel(text), x, y, width, height, Handle(), id});
    UseFont(control, font);
    return control;
}

// Places and sizes as the desktop view on Linux lays them out, so both show the same window.
void MainWindow::CreateControls() {
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    const HFONT regular = fonts_.Regular();
    AddControl(L"STATIC", "", SS_OWNERDRAW, 0, kImage1, 14, 10, 128, 96, regular);
    AddControl(L"STATIC", model_.Label1.Caption, SS_CENTER | SS_NOPREFIX, 0, kLabel1, 152, 38, 364, 42,
               fonts_.Title());
    AddControl(L"STATIC", "", SS_OWNERDRAW | SS_NOTIFY, 0, kImage2, 526, 10, 32, 32, regular);

    AddControl(L"STATIC", model_.Label3.Caption, SS_NOPREFIX, 0, kLabel3, 14, 116, 264, 16, regular);
    AddControl(L"EDIT", model_.Edit2.Text(), edit, WS_EX_CLIENTEDGE, kEdit1 + 1, 14, 134, 264, 22, regular);
    AddControl(L"STATIC", model_.Label2.Caption, SS_NOPREFIX, 0, kLabel2, 14, 166, 264, 16, regular);
    AddControl(L"EDIT", model_.Edit4.Text(), edit, WS_EX_CLIENTEDGE, kEdit1 + 3, 14, 184, 264, 22, regular);
    AddControl(L"STATIC", model_.Label4.Caption, SS_NOPREFIX, 0, kLabel4, 14, 220, 264, 16, fonts_.Bold());
    AddControl(L"EDIT", model_.Edit3.Text(), edit, WS_EX_CLIENTEDGE, kEdit1 + 2, 14, 238, 264, 22, regular);
    AddControl(L"EDIT", model_.Edit5.Text(), edit, WS_EX_CLIENTEDGE, kEdit1 + 4, 14, 264, 264, 22, regular);
    AddControl(L"EDIT", model_.Edit8.Text(), edit, WS_EX_CLIENTEDGE, kEdit1 + 7, 14, 290, 264, 22, regular);
    AddControl(L"EDIT", model_.Edit9.Text(), edit | ES_PASSWORD, WS_EX_CLIENTEDGE, kEdit1 + 8, 14, 316, 264, 22,
               regular);

    AddControl(L"STATIC", model_.Label5.Caption, SS_NOPREFIX, 0, kLabel5, 294, 116, 264, 30, regular);
    HWND memo = AddControl(L"EDIT", "", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                           WS_EX_CLIENTEDGE, kMemo1, 294, 148, 264, 200, regular);
    showing_ = true;
    SetWindowTextW(memo, MemoText(model_.Memo1).c_str());
    showing_ = false;

    AddControl(L"STATIC", "", SS_NOPREFIX | SS_SUNKEN, 0, kStatusLine, 14, 356, 544, 42, regular);
    HWND remember = AddControl(L"BUTTON", model_.CheckBox1Caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, kCheckBox1, 14, 359,
                               94, 20, regular);
    SendMessageW(remember, BM_SETCHECK, model_.CheckBox1.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    // A flat button, its text alone: drawn here.
    AddControl(L"BUTTON", model_.Button4.Caption, WS_TABSTOP | BS_OWNERDRAW, 0, kButton4, 118, 358, 80, 22, regular);
    AddControl(L"BUTTON", model_.Button1.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton1, 208, 358, 110, 22, regular);
    AddControl(L"BUTTON", model_.Button3.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton3, 328, 358, 110, 22, regular);
    AddControl(L"BUTTON", model_.Button2.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton2, 448, 358, 110, 22, regular);
    ShowStatus();

    ShowPlaceholders();

    tooltips_ = std::make_unique<Tooltips>(Handle());
    tooltips_->Add(Item(kImage2), ToWide(model_.Image2.Hint));
    tooltips_->Add(Handle(), ToWide(model_.Hint));
    const TEdit* fields[] = {&model_.Edit2, &model_.Edit3, &model_.Edit4, &model_.Edit5, &model_.Edit8, &model_.Edit9};
    const int numbers[] = {2, 3, 4, 5, 8, 9};
    for (int i = 0; i < 6; ++i)
        if (!fields[i]->Hint.empty()) tooltips_->Add(Item(static_cast<Control>(kEdit1 + numbers[i] - 1)), ToWide(fields[i]->Hint));
}

// Grey while a field is empty, never its text: the edit control's cue banner (common controls 6,
// which the program's manifest asks for).
void MainWindow::ShowPlaceholders() {
    const TEdit* fields[] = {&model_.Edit2, &model_.Edit3, &model_.Edit4, &model_.Edit5, &model_.Edit8, &model_.Edit9};
    const int numbers[] = {2, 3, 4, 5, 8, 9};
    for (int i = 0; i < 6; ++i) {
        if (fields[i]->Placeholder.empty()) continue;
        const std::wstring cue = ToWide(base::Trim(fields[i]->Placeholder));
        SendMessageW(Item(static_cast<Control>(kEdit1 + numbers[i] - 1)), EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(cue.c_str()));
    }
}

void MainWindow::PlaceBottomRow(bool withStatus) {
    const int shift = withStatus ? kStatusBand : 0;
    const struct {
        Control id;
        int x, y;
    } row[] = {{kCheckBox1, 14, 359}, {kButton4, 118, 358}, {kButton1, 208, 358}, {kButton3, 328, 358},
               {kButton2, 448, 358}};
    for (const auto& place : row)
        SetWindowPos(Item(place.id), nullptr, place.x, place.y + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{0, 0, kClientWidth, kClientHeight + shift};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ShowStatus() {
    const std::wstring text = ToWideLabel(model_.StatusText());
    HWND status = Item(kStatusLine);
    // Its own flag: the window itself may not be shown yet.
    const bool shown = (GetWindowLongPtrW(status, GWL_STYLE) & WS_VISIBLE) != 0;
    if (WindowText(status) != text) SetWindowTextW(status, text.c_str());
    if (shown != !text.empty()) {
        ShowWindow(status, text.empty() ? SW_HIDE : SW_SHOWNA);
        PlaceBottomRow(!text.empty());
    }
    if (OnStatusChanged) OnStatusChanged();
}

void MainWindow::ShowTestLetterState() {
    const bool busy = model_.TestLetterBusy();
    HWND test = Item(kButton3);
    EnableWindow(test, busy ? FALSE : TRUE);
    SetWindowTextW(test, ToWide(busy ? model_.Button3BusyCaption : model_.Button3.Caption).c_str());
    if (OnTestLetterChanged) OnTestLetterChanged();
}

void MainWindow::Centre() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::FollowModelVisibility() {
    if (!model_.Visible()) {
        ShowWindow(Handle(), SW_HIDE);
        return;
    }
    if (firstShow_) {
        firstShow_ = false;
        Centre();
        ShowWindow(Handle(), SW_SHOW);
        SetFocus(Item(kButton2));
        lastFocus_ = Item(kButton2);
    } else {
        ShowWindow(Handle(), IsIconic(Handle()) ? SW_RESTORE : SW_SHOW);
    }
    SetForegroundWindow(Handle());
}

void MainWindow::Restore() {
    if (IsIconic(Handle()) || !IsWindowVisible(Handle())) ShowWindow(Handle(), SW_RESTORE);
    SetForegroundWindow(Handle());
}

void MainWindow::RequestQuit() { PostMessageW(Handle(), kQuit, 0, 0); }

bool MainWindow::PreTranslate(MSG& message) {
    if (Handle() == nullptr || !IsWindowVisible(Handle())) return false;
    return IsDialogMessageW(Handle(), &message) != FALSE;
}

void MainWindow::ShowField(const std::string& controlName) {
    const int number = FieldNumber(controlName);
    if (number == 0) return;
    HWND edit = Item(static_cast<Control>(kEdit1 + number - 1));
    if (edit == nullptr) return;
    const TEdit* fields[] = {nullptr,       &model_.Edit1, &model_.Edit2, &model_.Edit3, &model_.Edit4,
                             &model_.Edit5, &model_.Edit6, &model_.Edit7, &model_.Edit8, &model_.Edit9};
    const std::wstring text = ToWide(fields[number]->Text());
    if (WindowText(edit) == text) return;
    showing_ = true;
    SetWindowTextW(edit, text.c_str());
    showing_ = false;
}

void MainWindow::ShowMemo() {
    HWND memo = Item(kMemo1);
    const std::wstring text = MemoText(model_.Memo1);
    if (WindowText(memo) == text) return;
    showing_ = true;
    SetWindowTextW(memo, text.c_str());
    showing_ = false;
}

void MainWindow::OnCommand(int id, int code, HWND control) {
    if (id == kButton1 && code == BN_CLICKED) {
        model_.Dispatch(&TForm1::Button1Click);
    } else if (id == kButton2 && code == BN_CLICKED) {
        model_.Dispatch(&TForm1::Button2Click);
    } else if (id == kButton3 && code == BN_CLICKED) {
        model_.Dispatch(&TForm1::Button3Click);
    } else if (id == kButton4 && code == BN_CLICKED) {
        model_.Dispatch(&TForm1::Button4Click);
    } else if (id == kImage2 && code == STN_CLICKED) {
        model_.Dispatch(&TForm1::Image2Click);
    } else if (id == kCheckBox1 && code == BN_CLICKED) {
        typing_ = true;
        model_.CheckBox1.SetChecked(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
        typing_ = false;
    } else if (code == EN_CHANGE && !showing_) {
        const std::string text = FromWide(WindowText(control));
        typing_ = true;
        if (id == kMemo1) {
            model_.Memo1.TypeText(text);
        } else if (id > kEdit1 && id < kEdit1 + 9) {
            TEdit* fields[] = {&model_.Edit1, &model_.Edit2, &model_.Edit3, &model_.Edit4, &model_.Edit5,
                               &model_.Edit6, &model_.Edit7, &model_.Edit8, &model_.Edit9};
            fields[id - kEdit1]->SetText(text);
        }
        typing_ = false;
    }
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            FillRect(item->hDC, &item->rcItem, face_);
            if (item->CtlID == kButton4) {
                RECT text = item->rcItem;
                if (item->itemState & ODS_SELECTED) OffsetRect(&text, 1, 1);
                SetBkMode(item->hDC, TRANSPARENT);
                SetTextColor(item->hDC, GetSysColor(COLOR_BTNTEXT));
                const std::wstring caption = WindowText(item->hwndItem);
                DrawTextW(item->hDC, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                if (item->itemState & ODS_FOCUS) {
                    RECT focus = item->rcItem;
                    InflateRect(&focus, -2, -2);
                    DrawFocusRect(item->hDC, &focus);
                }
                return TRUE;
            }
            (item->CtlID == kImage1 ? banner_ : aboutPicture_).Draw(item->hDC, item->rcItem);
            return TRUE;
        }
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == Item(kImage2)) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            // Focus goes back to the control that had it, as in a dialog.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(Handle(), focus)) lastFocus_ = focus;
            } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
                SetFocus(lastFocus_);
                return 0;
            }
            break;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && model_.Visible()) PostMessageW(Handle(), kMinimized, 0, 0);
            break;
        case kMinimized:
            if (IsIconic(Handle()) && model_.Visible()) model_.Dispatch(&TForm1::RzTrayIcon1MinimizeApp);
            return 0;
        case kQuit:
            PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
            // The system menu's close ends the program as "Выход" does, asking first while a job is pending.
            if (!model_.Closed()) model_.Dispatch(&TForm1::Button2Click);
            return 0;
        case DM_GETDEFID:
            return 0;  // no default button: Enter in a field sends nothing
        default:
            break;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
