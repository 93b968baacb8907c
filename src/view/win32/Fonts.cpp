#include "view/win32/Fonts.h"

#include <initializer_list>

#include "view/win32/Dpi.h"

namespace win32view {

namespace {

HFONT MakeFont(const LOGFONTW& face, int pixelHeight, bool bold) {
    LOGFONTW font = face;
    // A negative height means the height of the characters without the internal leading: 9 points
    // at 96 dots per inch is 9 * 96 / 72 = 12, passed as -12.
    font.lfHeight = -pixelHeight;
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = FALSE;
    font.lfUnderline = FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    return CreateFontIndirectW(&font);
}

LOGFONTW MessageFace() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return metrics.lfMessageFont;
    // The face name is enough here, since MakeFont fills in the height, weight and character set.
    LOGFONTW fallback{};
    lstrcpynW(fallback.lfFaceName, L"Tahoma", LF_FACESIZE);
    return fallback;
}

}  // namespace

// Pixel heights of a 9-point text and its title sizes at 96 dots per inch, as the window is laid out.
WindowFonts::WindowFonts(UINT dpi) {
    const LOGFONTW face = MessageFace();
    regular_ = MakeFont(face, Scaled(12, dpi), false);
    bold_ = MakeFont(face, Scaled(12, dpi), true);
    title_ = MakeFont(face, Scaled(16, dpi), true);
    product_ = MakeFont(face, Scaled(15, dpi), true);
    LOGFONTW courier{};
    lstrcpynW(courier.lfFaceName, L"Courier New", LF_FACESIZE);
    courier.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    fixed_ = MakeFont(courier, Scaled(12, dpi), false);
}

WindowFonts::~WindowFonts() {
    for (HFONT font : {regular_, bold_, title_, product_, fixed_})
        if (font != nullptr) DeleteObject(font);
}

void UseFont(HWND control, HFONT font, bool redraw) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

}  // namespace win32view
