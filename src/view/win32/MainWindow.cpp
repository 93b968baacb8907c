#include "view/win32/MainWindow.h"

#include <commctrl.h>

#include <utility>
#include <vector>

#include "base/TextUtil.h"
#include "view/win32/DialogKeys.h"
#include "view/win32/Dpi.h"
#include "view/win32/Placement.h"
#include "view/win32/WideText.h"

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinMainWindow";
// WS_CLIPCHILDREN keeps the window's background from being painted over the controls.
// PlaceBottomRow needs this same style to work out the frame.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// The minimize button sends the window to the tray, once the minimizing itself is done.
constexpr UINT kMinimized = WM_APP + 20;
// The end of the message loop, asked for by the model; it goes with the window if that goes first.
constexpr UINT kQuit = WM_APP + 21;

// The Alt letters; a label's takes the focus to the field after it.
wchar_t MnemonicOf(int id) {
    switch (id) {
        case MainWindow::kLabel3: return L'Н';
        case MainWindow::kLabel2: return L'а';
        case MainWindow::kLabel4: return L'с';
        case MainWindow::kLabel5: return L'т';
        case MainWindow::kCheckBox1: return L'З';
        case MainWindow::kButton4: return L'Ж';
        case MainWindow::kButton1: return L'О';
        case MainWindow::kButton3: return L'П';
        case MainWindow::kButton2: return L'В';
        default: return 0;
    }
}

// Gives 1 to 9 for "Edit1" to "Edit9" and 0 for any other name. "Edit8" gives 8; "Edit0" fails the
// digit test and "Edit10" the length test.
int FieldNumber(const std::string& controlName) {
    if (controlName.size() != 5 || controlName.compare(0, 4, "Edit") != 0) return 0;
    const char digit = controlName[4];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

std::wstring WindowText(HWND control) {
    // One character more than the length, for the terminating zero that GetWindowTextW writes; the
    // resize then cuts the text to the count copied. For "abc" the buffer holds 4 and the result
    // 3.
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
    CreateOwnWindow(windowClass, {kStyle, 0, ToWide(model_.Caption), CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, 0});
    // Sized once it exists: only then is its monitor, and so its density, known.
    dpi_ = DpiOf(Handle());
    fonts_ = std::make_unique<WindowFonts>(dpi_);
    CreateControls();
    Layout();
    // Centred from the start, though hidden: the other windows open over it.
    CentreOver(Handle(), nullptr);
    keys_ = std::make_unique<DialogKeys>(Handle(), kButton1, [this] {
        // As the minimize button does: into the tray.
        if (model_.Visible()) model_.Dispatch(&TForm1::RzTrayIcon1MinimizeApp);
    });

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

namespace {

enum class Face { kRegular, kBold, kTitle };

// Where each control sits at 96 dots per inch, as the desktop view on Linux lays it out, so both
// show the same window; the bottom row moves down under the status line while that shows.
struct Slot {
    MainWindow::Control id;
    int x, y, width, height;
    Face face;
    bool bottomRow;
};

constexpr MainWindow::Control Field(int number) {
    return static_cast<MainWindow::Control>(MainWindow::kEdit1 + number - 1);
}

constexpr Slot kSlots[] = {
    {MainWindow::kImage1, 14, 10, 128, 96, Face::kRegular, false},
    {MainWindow::kLabel1, 152, 38, 364, 42, Face::kTitle, false},
    {MainWindow::kImage2, 526, 10, 32, 32, Face::kRegular, false},
    {MainWindow::kLabel3, 14, 116, 264, 16, Face::kRegular, false},
    {Field(2), 14, 134, 264, 22, Face::kRegular, false},
    {MainWindow::kLabel2, 14, 166, 264, 16, Face::kRegular, false},
    {Field(4), 14, 184, 264, 22, Face::kRegular, false},
    {MainWindow::kLabel4, 14, 220, 264, 16, Face::kBold, false},
    {Field(3), 14, 238, 264, 22, Face::kRegular, false},
    {Field(5), 14, 264, 264, 22, Face::kRegular, false},
    {Field(8), 14, 290, 264, 22, Face::kRegular, false},
    {Field(9), 14, 316, 264, 22, Face::kRegular, false},
    {MainWindow::kLabel5, 294, 116, 264, 30, Face::kRegular, false},
    {MainWindow::kMemo1, 294, 148, 264, 200, Face::kRegular, false},
    {MainWindow::kStatusLine, 14, 356, 544, 42, Face::kRegular, false},
    {MainWindow::kCheckBox1, 14, 359, 94, 20, Face::kRegular, true},
    {MainWindow::kButton4, 118, 358, 80, 22, Face::kRegular, true},
    {MainWindow::kButton1, 208, 358, 110, 22, Face::kRegular, true},
    {MainWindow::kButton3, 328, 358, 110, 22, Face::kRegular, true},
    {MainWindow::kButton2, 448, 358, 110, 22, Face::kRegular, true},
};

const Slot& SlotOf(int id) {
    for (const Slot& slot : kSlots)
        if (slot.id == id) return slot;
    return kSlots[0];
}

}  // namespace

HFONT MainWindow::FontOf(int id) const {
    switch (SlotOf(id).face) {
        case Face::kBold: return fonts_->Bold();
        case Face::kTitle: return fonts_->Title();
        default: return fonts_->Regular();
    }
}

RECT MainWindow::PlaceOf(int id) const {
    const Slot& slot = SlotOf(id);
    const int y = slot.y + (slot.bottomRow && statusShown_ ? kStatusBand : 0);
    return Scaled(DesignRect{slot.x, y, slot.width, slot.height}, dpi_);
}

HWND MainWindow::AddControl(const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle, int id) {
    const wchar_t letter = MnemonicOf(id);
    const std::wstring caption = letter != 0 ? WithMnemonic(ToWideLabel(text), letter) : ToWideLabel(text);
    // Each control a group of its own: the arrow keys do not wander from a button to a field.
    if (style & WS_TABSTOP) style |= WS_GROUP;
    const RECT place = PlaceOf(id);
    HWND control = CreateControl(windowClass, {WS_CHILD | WS_VISIBLE | style, exStyle, caption, place.left, place.top,
                                               place.right - place.left, place.bottom - place.top, Handle(), id});
    UseFont(control, FontOf(id));
    return control;
}

void MainWindow::CreateControls() {
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    AddControl(L"STATIC", "", SS_OWNERDRAW | SS_NOTIFY, 0, kImage1);  // SS_NOTIFY: it shows its own hint
    AddControl(L"STATIC", model_.Label1.Caption, SS_CENTER | SS_NOPREFIX, 0, kLabel1);
    AddControl(L"STATIC", "", SS_OWNERDRAW | SS_NOTIFY, 0, kImage2);

    AddControl(L"STATIC", model_.Label3.Caption, 0, 0, kLabel3);
    AddControl(L"EDIT", model_.Edit2.Text(), edit, WS_EX_CLIENTEDGE, Field(2));
    AddControl(L"STATIC", model_.Label2.Caption, 0, 0, kLabel2);
    AddControl(L"EDIT", model_.Edit4.Text(), edit, WS_EX_CLIENTEDGE, Field(4));
    AddControl(L"STATIC", model_.Label4.Caption, 0, 0, kLabel4);
    AddControl(L"EDIT", model_.Edit3.Text(), edit, WS_EX_CLIENTEDGE, Field(3));
    AddControl(L"EDIT", model_.Edit5.Text(), edit, WS_EX_CLIENTEDGE, Field(5));
    AddControl(L"EDIT", model_.Edit8.Text(), edit, WS_EX_CLIENTEDGE, Field(8));
    AddControl(L"EDIT", model_.Edit9.Text(), edit | ES_PASSWORD, WS_EX_CLIENTEDGE, Field(9));

    AddControl(L"STATIC", model_.Label5.Caption, 0, 0, kLabel5);
    HWND memo = AddControl(L"EDIT", "", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                           WS_EX_CLIENTEDGE, kMemo1);
    showing_ = true;
    SetWindowTextW(memo, MemoText(model_.Memo1).c_str());
    showing_ = false;

    AddControl(L"STATIC", "", SS_NOPREFIX | SS_SUNKEN, 0, kStatusLine);
    HWND remember = AddControl(L"BUTTON", model_.CheckBox1Caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0, kCheckBox1);
    SendMessageW(remember, BM_SETCHECK, model_.CheckBox1.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    // A flat button, its text alone: drawn here.
    AddControl(L"BUTTON", model_.Button4.Caption, WS_TABSTOP | BS_OWNERDRAW, 0, kButton4);
    AddControl(L"BUTTON", model_.Button1.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton1);
    AddControl(L"BUTTON", model_.Button3.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton3);
    AddControl(L"BUTTON", model_.Button2.Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kButton2);
    ShowStatus();

    ShowPlaceholders();

    tooltips_ = std::make_unique<Tooltips>(Handle());
    // Each control its own hint, or none: the program's description on its picture.
    tooltips_->Add(Item(kImage1), ToWide(model_.Hint));
    tooltips_->Add(Item(kImage2), ToWide(model_.Image2.Hint));
    const TEdit* fields[] = {&model_.Edit2, &model_.Edit3, &model_.Edit4, &model_.Edit5, &model_.Edit8, &model_.Edit9};
    const int numbers[] = {2, 3, 4, 5, 8, 9};
    for (int i = 0; i < 6; ++i)
        if (!fields[i]->Hint.empty()) tooltips_->Add(Item(Field(numbers[i])), ToWide(fields[i]->Hint));
}

// Every control in its place at the window's density, and the window around them.
void MainWindow::Layout() {
    for (const Slot& slot : kSlots) {
        HWND control = Item(slot.id);
        PlaceControl(control, PlaceOf(slot.id));
        UseFont(control, FontOf(slot.id), true);
    }
    SizeForClient(Handle(), kClientWidth, kClientHeight + (statusShown_ ? kStatusBand : 0), dpi_);
}

// A monitor of another density: fonts and places anew, at the place the system suggests.
void MainWindow::ChangeDpi(UINT dpi, const RECT& suggested) {
    const auto previous = std::exchange(fonts_, std::make_unique<WindowFonts>(dpi));  // in use until laid out
    dpi_ = dpi;
    MoveToSuggested(Handle(), suggested);
    Layout();
}

// Grey while a field is empty, never its text: the edit control's cue banner (common controls 6,
// which the program's manifest asks for).
void MainWindow::ShowPlaceholders() {
    const TEdit* fields[] = {&model_.Edit2, &model_.Edit3, &model_.Edit4, &model_.Edit5, &model_.Edit8, &model_.Edit9};
    const int numbers[] = {2, 3, 4, 5, 8, 9};
    for (int i = 0; i < 6; ++i) {
        if (fields[i]->Placeholder.empty()) continue;
        const std::wstring cue = ToWide(base::Trim(fields[i]->Placeholder));
        SendMessageW(Item(Field(numbers[i])), EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(cue.c_str()));
    }
}

void MainWindow::ShowStatus() {
    const std::wstring text = ToWideLabel(model_.StatusText());
    HWND status = Item(kStatusLine);
    // Its own flag: the window itself may not be shown yet.
    const bool shown = (GetWindowLongPtrW(status, GWL_STYLE) & WS_VISIBLE) != 0;
    if (WindowText(status) != text) SetWindowTextW(status, text.c_str());
    if (shown != !text.empty()) {
        ShowWindow(status, text.empty() ? SW_HIDE : SW_SHOWNA);
        statusShown_ = !text.empty();
        Layout();
    }
    if (OnStatusChanged) OnStatusChanged();
}

void MainWindow::ShowTestLetterState() {
    const bool busy = model_.TestLetterBusy();
    HWND test = Item(kButton3);
    EnableWindow(test, busy ? FALSE : TRUE);
    SetWindowTextW(test, busy ? ToWide(model_.Button3BusyCaption).c_str()
                              : WithMnemonic(ToWide(model_.Button3.Caption), MnemonicOf(kButton3)).c_str());
    if (OnTestLetterChanged) OnTestLetterChanged();
}

void MainWindow::FollowModelVisibility() {
    if (!model_.Visible()) {
        ShowWindow(Handle(), SW_HIDE);
        return;
    }
    if (firstShow_) {
        firstShow_ = false;
        CentreOver(Handle(), nullptr);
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
    return keys_->Translate(message);
}

void MainWindow::ShowField(const std::string& controlName) {
    const int number = FieldNumber(controlName);
    if (number == 0) return;
    HWND edit = Item(static_cast<Control>(kEdit1 + number - 1));
    // A field without a control of its own has nothing to show.
    if (edit == nullptr) return;
    // The empty first entry lets the field's number, 1 to 9 here, serve as the index.
    const TEdit* fields[] = {nullptr,       &model_.Edit1, &model_.Edit2, &model_.Edit3, &model_.Edit4,
                             &model_.Edit5, &model_.Edit6, &model_.Edit7, &model_.Edit8, &model_.Edit9};
    const std::wstring text = ToWide(fields[number]->Text());
    // Setting the same text again would throw away the caret's place and the selection.
    if (WindowText(edit) == text) return;
    // A single-line edit box sends EN_CHANGE from inside SetWindowTextW; without the flag
    // OnCommand would take it for typing and store it in the model again.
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
        // The picture reports clicks because it was created with SS_NOTIFY.
        model_.Dispatch(&TForm1::Image2Click);
    } else if (id == kCheckBox1 && code == BN_CLICKED) {
        typing_ = true;
        // An automatic checkbox has already changed its mark by now, so the new state is read, not
        // worked out.
        model_.CheckBox1.SetChecked(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
        typing_ = false;
    } else if (code == EN_CHANGE && !showing_) {
        const std::string text = FromWide(WindowText(control));
        // Keeps the model's report of this change from writing the text back into the control
        // being typed in.
        typing_ = true;
        if (id == kMemo1) {
            model_.Memo1.TypeText(text);
        } else if (id > kEdit1 && id < kEdit1 + 9) {
            // Indexed from 0, unlike the array in ShowField: the id kEdit1 + 4 picks index 4,
            // which is Edit5. The range test above admits indexes 1 to 8.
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
                DrawTextW(item->hDC, caption.c_str(), -1, &text,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE | (item->itemState & ODS_NOACCEL ? DT_HIDEPREFIX : 0));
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
        case WM_DPICHANGED:
            ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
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
        case WM_NEXTDLGCTL:
            return keys_ != nullptr ? keys_->Answer(message, wParam, lParam) : 0;
        default:
            break;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
