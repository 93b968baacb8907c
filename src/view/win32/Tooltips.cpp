#include "view/win32/Tooltips.h"

#include <commctrl.h>

#include "view/win32/Dpi.h"
#include "view/win32/OwnedWindow.h"

namespace win32view {

Tooltips::Tooltips(HWND owner)
    : owner_(owner),
      tooltip_(CreateControl(TOOLTIPS_CLASSW, {WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, WS_EX_TOPMOST, L"",
                                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, 0})) {
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scaled(400, DpiOf(owner)));
}

Tooltips::~Tooltips() { DestroyWindow(tooltip_); }

void Tooltips::Add(HWND control, const std::wstring& text) {
    std::wstring copy = text;  // the tooltip keeps its own copy
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = copy.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace win32view
