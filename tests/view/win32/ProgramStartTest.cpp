// A program whose windows cannot all be created says why and ends; it never runs on with a
// window missing (a job whose timers never tick). The system refuses each window in turn, through
// a CBT hook, as it refuses one when the desktop's resources are exhausted.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "Win32TestSupport.h"
#include "view/win32/DesktopProgram.h"

namespace {

const wchar_t* g_refused = nullptr;
int g_refusals = 0;

bool OfTheProgram(HWND window) {
    wchar_t name[64] = {};
    return window != nullptr && GetClassNameW(window, name, 64) > 0 && wcsncmp(name, L"Delvorin", 8) == 0;
}

// Refuses the windows of one class that are the program's own or lie on them; the error box's
// own button is left alone.
LRESULT CALLBACK RefuseOne(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        const HWND parent = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent;
        if (lstrcmpiW(name, g_refused) == 0 && (OfTheProgram(window) || OfTheProgram(parent))) {
            ++g_refusals;
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL CALLBACK CountOwnWindows(HWND window, LPARAM count) {
    if (OfTheProgram(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

}  // namespace

TEST(ProgramStart, AWindowRefusedShowsTheErrorAndEndsTheProgram) {
    // The program's own classes and the system's controls it places on them.
    const wchar_t* refused[] = {L"DelvorinTimers",     L"DelvorinMainWindow", L"DelvorinAboutWindow",
                                L"DelvorinLinkPanel",  L"DelvorinMailLog",    L"DelvorinTrayIcon",
                                L"Edit",               L"Button",             L"tooltips_class32"};
    for (const wchar_t* name : refused) {
        SCOPED_TRACE(testing::Message() << name);
        win32test::ScratchFolder folder;
        win32view::DesktopOptions options;
        options.ExeName = folder.File("Delvorin.exe");
        options.Services = TForm1Services{};
        g_refused = name;
        g_refusals = 0;
        HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseOne, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        int exitCode = 0;
        std::vector<win32test::SeenBox> seen;
        {
            win32test::BoxAnswerer answerer(name == refused[0] ? "start-error-box.png" : "");
            // A program that runs on would end here with 7.
            const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(7); });
            exitCode = win32view::RunDesktopProgram(std::move(options));
            KillTimer(nullptr, guard);
            seen = answerer.Seen();
        }
        UnhookWindowsHookEx(hook);
        EXPECT_GE(g_refusals, 1);
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].icon);
        EXPECT_EQ(seen[0].caption, L"Delvorin");
        EXPECT_EQ(seen[0].text.rfind(L"Не удалось создать окно \"", 0), 0u) << seen[0].text;
        int left = 0;
        EnumThreadWindows(GetCurrentThreadId(), CountOwnWindows, reinterpret_cast<LPARAM>(&left));
        EXPECT_EQ(left, 0);
        win32test::Pump(50);
    }
}
