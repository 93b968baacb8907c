#pragma once
// A panel whose own surface is a link: a coloured, edged area on which a left press and release
// is a click; what lies on it (pictures, texts) takes its own clicks.
#include <windows.h>

#include <functional>

#include "view/win32/OwnedWindow.h"
#include "view/win32/SolidBrush.h"

namespace win32view {

struct LinkPanelLook {
    COLORREF color = 0;
    bool lowered = false;
    bool handCursor = false;
};

class LinkPanel final : public OwnedWindow {
public:
    // Throws base::Exception when the panel cannot be created.
    LinkPanel(HWND parent, int id, const RECT& place, LinkPanelLook look);
    ~LinkPanel() override;

    std::function<void()> OnClick;
    // Draws the owner-drawn children, on the panel's colour.
    std::function<void(const DRAWITEMSTRUCT&)> OnDrawItem;

    HBRUSH Background() const { return background_.Handle(); }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Release(LPARAM lParam);

    LinkPanelLook look_;
    SolidBrush background_;
    bool pressed_ = false;  // a left press on the panel's own surface, waiting for its release
};

}  // namespace win32view
