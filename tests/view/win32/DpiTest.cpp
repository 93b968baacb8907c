// The windows at the density of their monitor: every place, size and font scales from the 96-dot
// layout. Run at each density by dpi.sh (DELVORIN_EXPECTED_DPI, the prefix's LogPixels); run by
// hand without it, at the desktop's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Screenshot.h"
#include "Win32TestSupport.h"
#include "view/win32/DesktopProgram.h"
#include "view/win32/Dpi.h"

namespace {

using win32view::MainWindow;
using win32view::Scaled;

// Where the control sits in its parent's client area.
RECT PlaceIn(HWND parent, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

int FontHeight(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font.lfHeight;
}

// Within a pixel of the scaled place: the rounding of each edge may differ by one.
void ExpectScaled(HWND parent, HWND control, const win32view::DesignRect& design, UINT dpi, const char* what) {
    const RECT expected = win32view::Scaled(design, dpi);
    const RECT place = PlaceIn(parent, control);
    EXPECT_NEAR(place.left, expected.left, 1) << what;
    EXPECT_NEAR(place.top, expected.top, 1) << what;
    EXPECT_NEAR(place.right, expected.right, 1) << what;
    EXPECT_NEAR(place.bottom, expected.bottom, 1) << what;
}

class DpiTest : public testing::Test {
protected:
    void SetUp() override {
        win32view::DesktopOptions options;
        options.ExeName = folder_.File("Delvorin.exe");
        options.Services = TForm1Services{};
        program_ = std::make_unique<win32view::DesktopProgram>(std::move(options));
        program_->Show();
        ASSERT_TRUE(win32test::PumpUntil([this] { return IsWindowVisible(Main()) != FALSE; }));
    }

    HWND Main() { return program_->Main().Handle(); }
    HWND Item(MainWindow::Control id) { return program_->Main().Item(id); }

    // Each window laid out at the density: the client areas (where the frames are the system's at
    // that density), a control of each kind and the fonts.
    void ExpectLayoutAt(UINT dpi, bool framesAtDpi = true) {
        EXPECT_EQ(program_->Main().Dpi(), dpi);
        const SIZE main = ClientSize(Main());
        if (framesAtDpi) {
            EXPECT_EQ(main.cx, Scaled(MainWindow::kClientWidth, dpi));
            EXPECT_EQ(main.cy, Scaled(MainWindow::kClientHeight, dpi));
        }
        ExpectScaled(Main(), Item(MainWindow::kImage1), {14, 10, 128, 96}, dpi, "banner");
        ExpectScaled(Main(), Item(MainWindow::kLabel1), {152, 38, 364, 42}, dpi, "title");
        ExpectScaled(Main(), Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 1)), {14, 134, 264, 22}, dpi,
                     "client name");
        ExpectScaled(Main(), Item(MainWindow::kMemo1), {294, 148, 264, 200}, dpi, "letter");
        ExpectScaled(Main(), Item(MainWindow::kCheckBox1), {14, 359, 94, 20}, dpi, "remember");
        ExpectScaled(Main(), Item(MainWindow::kButton2), {448, 358, 110, 22}, dpi, "exit");
        EXPECT_EQ(FontHeight(Item(MainWindow::kButton1)), -Scaled(12, dpi));
        EXPECT_EQ(FontHeight(Item(MainWindow::kLabel1)), -Scaled(16, dpi));

        win32view::AboutWindow& about = program_->AboutBox();
        EXPECT_EQ(about.Dpi(), dpi);
        const SIZE aboutClient = ClientSize(about.Handle());
        if (framesAtDpi) {
            EXPECT_EQ(aboutClient.cx, Scaled(win32view::AboutWindow::kClientWidth, dpi));
            EXPECT_EQ(aboutClient.cy, Scaled(win32view::AboutWindow::kClientHeight, dpi));
        }
        ExpectScaled(about.Handle(), about.Panel(), {12, 12, 368, 122}, dpi, "panel");
        ExpectScaled(about.Panel(), about.Item(win32view::AboutWindow::kVersion), {122, 86, 226, 16}, dpi, "version");
        ExpectScaled(about.Handle(), about.OKButton(), {152, 146, 88, 22}, dpi, "OK");
        EXPECT_EQ(FontHeight(about.Item(win32view::AboutWindow::kProductName)), -Scaled(15, dpi));

        win32view::MailLogWindow& log = program_->MailLog();
        EXPECT_EQ(log.Dpi(), dpi);
        const SIZE logClient = ClientSize(log.Handle());
        const int margin = Scaled(10, dpi);
        const RECT close = PlaceIn(log.Handle(), log.CloseButton());
        EXPECT_EQ(close.right, logClient.cx - margin);
        EXPECT_EQ(close.bottom, logClient.cy - margin);
        EXPECT_EQ(close.right - close.left, Scaled(110, dpi));
        EXPECT_EQ(close.bottom - close.top, Scaled(24, dpi));
        EXPECT_EQ(PlaceIn(log.Handle(), log.Text()).left, margin);
        EXPECT_EQ(FontHeight(log.Text()), -Scaled(12, dpi));
    }

    win32test::ScratchFolder folder_;
    std::unique_ptr<win32view::DesktopProgram> program_;
};

UINT ExpectedDpi() {
    const char* given = std::getenv("DELVORIN_EXPECTED_DPI");
    return given != nullptr ? static_cast<UINT>(std::atoi(given)) : win32view::DpiOf(nullptr);
}

// A window shown over the main one, pictured as it is drawn.
void Picture(HWND window, const std::string& name) {
    win32test::Pump(200);
    win32test::SaveScreenshot(window, win32test::ScreenshotPath(name), true);
}

}  // namespace

TEST_F(DpiTest, TheWindowsAreLaidOutAtTheMonitorsDensity) {
    const UINT dpi = ExpectedDpi();
    ExpectLayoutAt(dpi);

    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "-%udpi.png", dpi);
    Picture(Main(), std::string("main-window").append(suffix));
    program_->Form().Dispatch(&TForm1::Button4Click);
    ASSERT_TRUE(win32test::PumpUntil([this] { return IsWindowVisible(program_->MailLog().Handle()) != FALSE; }));
    Picture(program_->MailLog().Handle(), std::string("log-window").append(suffix));
    ShowWindow(program_->MailLog().Handle(), SW_HIDE);

    static HWND about;
    static std::string name;
    about = program_->AboutBox().Handle();
    name = std::string("about-window").append(suffix);
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!IsWindowVisible(about)) return;
        KillTimer(nullptr, id);
        Picture(about, name);
        PostMessageW(about, WM_CLOSE, 0, 0);
    });
    program_->AboutBox().ShowModal();
}

// Moved to a monitor of another density, each window lays itself out for it where the system
// suggests, and back again. The message alone cannot give the frames another density, so their
// client areas are not measured here.
TEST_F(DpiTest, AChangedDensityLaysTheWindowsOutAnew) {
    const UINT start = ExpectedDpi();
    for (const UINT dpi : {192u, start}) {
        const struct {
            HWND window;
            UINT dpi;
        } windows[] = {{Main(), program_->Main().Dpi()},
                       {program_->AboutBox().Handle(), program_->AboutBox().Dpi()},
                       {program_->MailLog().Handle(), program_->MailLog().Dpi()}};
        for (const auto& each : windows) {
            RECT suggested{};
            GetWindowRect(each.window, &suggested);
            OffsetRect(&suggested, 8, 6);
            const int width = MulDiv(suggested.right - suggested.left, static_cast<int>(dpi), static_cast<int>(each.dpi));
            const int height = MulDiv(suggested.bottom - suggested.top, static_cast<int>(dpi), static_cast<int>(each.dpi));
            suggested.right = suggested.left + width;
            suggested.bottom = suggested.top + height;
            SendMessageW(each.window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            RECT now{};
            GetWindowRect(each.window, &now);
            EXPECT_EQ(now.left, suggested.left);
            EXPECT_EQ(now.top, suggested.top);
        }
        SCOPED_TRACE(dpi);
        ExpectLayoutAt(dpi, false);
    }
}
