// The desktop program: the main window, the about window, the message loop until the main
// window closes.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "view/win32/DesktopProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The pictures are decoded through COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);

    const int exitCode = win32view::RunDesktopProgram();
    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
