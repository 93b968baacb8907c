#include "view/win32/LinkPanel.h"

namespace win32view {

namespace {

constexpr wchar_t kPanelClass[] = L"DelvorinLinkPanel";

}  // namespace

LinkPanel::LinkPanel(HWND parent, int id, const RECT& place, LinkPanelLook look)
    : look_(look), background_(look.color) {
    WindowClass panelClass;
    panelClass.name = kPanelClass;
    CreateOwnWindow(panelClass, {WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, L"", place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent, id});
}

LinkPanel::~LinkPanel() { DestroyOwnWindow(); }

void LinkPanel::Release(LPARAM lParam) {
    const bool click = pressed_;
    pressed_ = false;
    ReleaseCapture();
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT client{};
    GetClientRect(Handle(), &client);
    if (click && PtInRect(&client, point) && ChildWindowFromPoint(Handle(), point) == Handle() && OnClick) OnClick();
}

LRESULT LinkPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(Handle(), &client);
            HDC dc = reinterpret_cast<HDC>(wParam);
            FillRect(dc, &client, background_.Handle());
            DrawEdge(dc, &client, look_.lowered ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, look_.color);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(background_.Handle());
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            FillRect(item->hDC, &item->rcItem, background_.Handle());
            if (OnDrawItem) OnDrawItem(*item);
            return TRUE;
        }
        case WM_SETCURSOR:
            // The hand on the panel's surface, the arrow over what lies on it.
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<HWND>(wParam) == Handle() && look_.handCursor ? IDC_HAND
                                                                                                          : IDC_ARROW));
            return TRUE;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            SetCapture(Handle());
            return 0;
        case WM_LBUTTONUP:
            Release(lParam);
            return 0;
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return 0;
        default:
            break;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
