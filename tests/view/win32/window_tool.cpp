// Drives the running program from outside, as a user at the desk would, for the whole-program
// tests:  window_tool wait | send | close | gone
//   wait   the main window is shown (up to 60 s)
//   hidden the main window exists and is hidden (up to 60 s)
//   send   presses "Отправить" and answers its message box with OK; prints the box's text
//   close  closes the main window from its system menu
//   yes    answers the program's question box with Yes; prints the question
//   gone   the program's windows are gone (up to 60 s)
// and the installer's and uninstaller's dialogs, of any process:
//   waittext TEXT     a dialog shows TEXT (up to 60 s); prints every text it shows, one a line
//   click ID          presses the dialog's button ID (up to 30 s for it to be there and enabled)
//   default           prints the ID of the default button of the dialog in front
//   settext ID TEXT   sets the text of the dialog's field ID
//   nodialog          no dialog is left (up to 60 s)
// Exit code 0 when done, 1 on time-out. The time-outs are of the wall clock, which stays true
// when a test speeds up the Wine session's own clock.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kMainWindow[] = L"DelvorinMainWindow";
constexpr int kButton1 = 1012;  // the main window's "Отправить"

HWND MainWindow() { return FindWindowW(kMainWindow, nullptr); }

ULONGLONG WallClockMs() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000;
}

bool WaitFor(bool (*done)(), ULONGLONG timeoutMs) {
    const ULONGLONG end = WallClockMs() + timeoutMs;
    while (WallClockMs() < end) {
        if (done()) return true;
        Sleep(50);
    }
    return done();
}

struct BoxSearch {
    DWORD process = 0;
    HWND box = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<BoxSearch*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (process == wanted->process && lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window)) {
        wanted->box = window;
        return FALSE;
    }
    return TRUE;
}

void PrintUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

// The program's box that opens next: its text printed, answered with the button given.
int Answer(HWND window, int button) {
    BoxSearch search;
    GetWindowThreadProcessId(window, &search.process);
    const ULONGLONG end = WallClockMs() + 20000;
    while (search.box == nullptr && WallClockMs() < end) {
        Sleep(50);
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    }
    if (search.box == nullptr) return 1;
    wchar_t text[1024] = {};
    GetDlgItemTextW(search.box, 0xFFFF, text, 1024);
    PrintUtf8(text);
    PostMessageW(search.box, WM_COMMAND, button, 0);
    return 0;
}

// The dialogs that take input now: a box in front of its window disables that window.
struct DialogSearch {
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM search) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) {
        reinterpret_cast<DialogSearch*>(search)->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FrontDialog() {
    DialogSearch search;
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// WM_GETTEXT itself: GetWindowText does not ask a control of another process for its contents.
std::wstring TextOf(HWND window) {
    wchar_t text[4096] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
    return std::wstring(text, length < 4096 ? length : 0);
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
    if (IsWindowVisible(child)) {
        const std::wstring text = TextOf(child);
        if (!text.empty()) *reinterpret_cast<std::wstring*>(texts) += text + L"\n";
    }
    return TRUE;
}

std::wstring DialogTexts(HWND dialog) {
    std::wstring texts = TextOf(dialog) + L"\n";
    EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// A control of the dialog, however deep: the installer's pages are dialogs inside its window.
struct ControlSearch {
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindControl(HWND child, LPARAM search) {
    auto* wanted = reinterpret_cast<ControlSearch*>(search);
    if (GetDlgCtrlID(child) == wanted->id && IsWindowVisible(child)) {
        wanted->found = child;
        return FALSE;
    }
    return TRUE;
}

HWND ControlOf(HWND dialog, int id) {
    ControlSearch search{id};
    if (dialog != nullptr) EnumChildWindows(dialog, FindControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK FindDefault(HWND child, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (lstrcmpiW(name, L"Button") == 0 && IsWindowVisible(child) &&
        (GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        *reinterpret_cast<int*>(found) = GetDlgCtrlID(child);
        return FALSE;
    }
    return TRUE;
}

int WaitText(const std::wstring& wanted) {
    const ULONGLONG end = WallClockMs() + 60000;
    do {
        HWND dialog = FrontDialog();
        const std::wstring texts = dialog != nullptr ? DialogTexts(dialog) : std::wstring();
        if (texts.find(wanted) != std::wstring::npos) {
            PrintUtf8(texts);
            return 0;
        }
        Sleep(100);
    } while (WallClockMs() < end);
    return 1;
}

int Click(int id) {
    const ULONGLONG end = WallClockMs() + 30000;
    do {
        HWND button = ControlOf(FrontDialog(), id);
        if (button != nullptr && IsWindowEnabled(button)) return PostMessageW(button, BM_CLICK, 0, 0) ? 0 : 1;
        Sleep(100);
    } while (WallClockMs() < end);
    return 1;
}

int Send() {
    HWND window = MainWindow();
    if (window == nullptr) return 1;
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kButton1, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, kButton1)));
    return Answer(window, IDOK);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"wait") return WaitFor([] { return MainWindow() != nullptr && IsWindowVisible(MainWindow()); }, 60000) ? 0 : 1;
    if (command == L"hidden")
        return WaitFor([] { return MainWindow() != nullptr && !IsWindowVisible(MainWindow()); }, 60000) ? 0 : 1;
    if (command == L"gone") return WaitFor([] { return MainWindow() == nullptr; }, 60000) ? 0 : 1;
    if (command == L"close") {
        HWND window = MainWindow();
        return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == L"send") return Send();
    if (command == L"yes") return MainWindow() != nullptr ? Answer(MainWindow(), IDYES) : 1;
    if (command == L"waittext" && argc > 2) return WaitText(argv[2]);
    if (command == L"click" && argc > 2) return Click(_wtoi(argv[2]));
    if (command == L"default") {
        int id = 0;
        HWND dialog = FrontDialog();
        if (dialog != nullptr) EnumChildWindows(dialog, FindDefault, reinterpret_cast<LPARAM>(&id));
        std::printf("%d\n", id);
        return id != 0 ? 0 : 1;
    }
    if (command == L"settext" && argc > 3) {
        HWND field = ControlOf(FrontDialog(), _wtoi(argv[2]));
        return field != nullptr && SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3])) ? 0 : 1;
    }
    if (command == L"nodialog") return WaitFor([] { return FrontDialog() == nullptr; }, 60000) ? 0 : 1;
    std::fprintf(stderr, "usage: window_tool wait|hidden|send|close|yes|gone|waittext|click|default|settext|nodialog\n");
    return 2;
}
