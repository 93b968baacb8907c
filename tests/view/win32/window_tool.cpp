// Drives the running program from outside, as a user at the desk would, for the whole-program
// tests:  window_tool wait | send | close | gone
//   wait   the main window is shown (up to 60 s)
//   hidden the main window exists and is hidden (up to 60 s)
//   send   presses "Отправить" and answers its message box with OK; prints the box's text
//   close  closes the main window from its system menu
//   yes    answers the program's question box with Yes; prints the question
//   gone   the program's windows are gone (up to 60 s)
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
    std::fprintf(stderr, "usage: window_tool wait|hidden|send|close|yes|gone\n");
    return 2;
}
