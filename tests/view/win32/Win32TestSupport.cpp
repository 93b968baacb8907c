/*
 * Runs the message loop for a test, reads window texts and answers modal boxes from a thread
 * timer. Whichever loop is dispatching, PumpUntil or the box's own, delivers the timer to Check,
 * which looks for a visible dialog of this thread and passes it to Answer to be recorded and
 * clicked. The timer callback carries no object pointer, so g_answerer leads it to the live
 * answerer. The rest manages a scratch folder and its files.
 */
#include "Win32TestSupport.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "Screenshot.h"

namespace win32test {

namespace {

// One slot, so at most one BoxAnswerer may be alive at a time.
BoxAnswerer* g_answerer = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    // The static type is a value in the low style bits, not a flag, hence the mask and the
    // comparison.
    if (lstrcmpiW(name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    MSG message;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Waking after 10 ms at the latest lets done() see changes that no message announces.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void Pump(int ms) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    // The extra second keeps the time-out from cutting the wait short: Pump(200) ends at 200 ms,
    // its limit is 1200.
    PumpUntil([end] { return GetTickCount64() >= end; }, ms + 1000);
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ShownText(HWND window) {
    const std::wstring text = TextOf(window);
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the mark and keeps what follows: "&Save" gives "Save", "A&&B" gives "A&B"; a lone
        // "&" at the end stays.
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

BoxAnswerer::BoxAnswerer(std::string screenshot, int answer) : screenshot_(std::move(screenshot)), answer_(answer) {
    g_answerer = this;
    timer_ = SetTimer(nullptr, 0, 50, Check);
}

BoxAnswerer::~BoxAnswerer() {
    KillTimer(nullptr, timer_);
    g_answerer = nullptr;
}

void CALLBACK BoxAnswerer::Check(HWND, UINT, UINT_PTR, DWORD) {
    // Pump inside Answer dispatches this timer again; without the flag the same box would be
    // recorded twice.
    if (g_answerer == nullptr || g_answerer->answering_) return;
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box != nullptr) g_answerer->Answer(box);
}

void BoxAnswerer::Answer(HWND box) {
    answering_ = true;
    SeenBox seen;
    seen.caption = TextOf(box);
    seen.text = TextOf(GetDlgItem(box, 0xFFFF));
    EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&seen.icon));
    HWND owner = GetWindow(box, GW_OWNER);
    seen.ownerDisabled = owner != nullptr && !IsWindowEnabled(owner);
    seen_.push_back(seen);
    if (seen_.size() == 1 && !screenshot_.empty()) {
        Pump(200);  // drawn before it is pictured
        SaveScreenshot(box, ScreenshotPath(screenshot_));
    }
    // answer_ counts only when the box has no control with the ID IDOK, as with Yes/No.
    HWND button = GetDlgItem(box, IDOK);
    if (button == nullptr) button = GetDlgItem(box, answer_);
    SendMessageW(button, BM_CLICK, 0, 0);
    answering_ = false;
}

ScratchFolder::ScratchFolder() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof(temp), temp);
    static int counter = 0;
    for (;;) {
        std::ostringstream name;
        // The process ID separates parallel test runs, the counter the folders of one run; a name
        // already taken moves on to the next number.
        name << temp << "delvorin-view-" << GetCurrentProcessId() << "-" << ++counter;
        if (CreateDirectoryA(name.str().c_str(), nullptr)) {
            path_ = name.str();
            return;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Deletes plain files only; RemoveDirectoryA needs the folder empty, so tests should
            // create no subfolders in it.
            DeleteFileA((path_ + "\\" + entry.cFileName).c_str());
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFile(const std::string& path) {
    // Binary mode keeps "\r\n" as written; a file that cannot be opened reads as empty.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace win32test
