#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "Win32TestSupport.h"
#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "base/Exception.h"
#include "delivery/MailFailure.h"
#include "delivery/MailJob.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "support/ScriptedPeer.h"
#include "view/win32/DesktopProgram.h"
#include "view/win32/WideText.h"

namespace {

using win32test::ShownText;
using win32test::TextOf;
using win32view::MainWindow;

// 21 June 2010, 10:00 unless a test says otherwise, whatever the machine's clock says.
class FixedClock final : public platform::Clock {
public:
    base::TDateTime now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(10, 0, 0, 0);
    base::TDateTime Now() const override { return now; }
    platform::TimeZoneInfo TimeZone() const override { return {-180, 0, 0, platform::TimeZoneState::Standard}; }
};

// Keeps the addresses in the order they were asked for, so a test can check both how many were
// opened and which, with no browser started.
class RecordingShell final : public platform::Shell {
public:
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

// Each tool's control and text.
std::vector<std::pair<HWND, std::wstring>> ToolTexts(HWND tooltip) {
    std::vector<std::pair<HWND, std::wstring>> texts;
    const int count = static_cast<int>(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.lpszText = text;
        if (SendMessageW(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool)))
            texts.emplace_back(reinterpret_cast<HWND>(tool.uId), text);
    }
    return texts;
}

POINT CentreOf(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
}

// A secondary window opens centred over the main window.
void ExpectCentredOver(POINT centre, HWND main) {
    const POINT mainCentre = CentreOf(main);
    EXPECT_LE(std::abs(centre.x - mainCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - mainCentre.y), 1);
}

// Types as a keyboard does: one character message per letter, into the focused control.
void Type(HWND control, const std::wstring& text) {
    // The handlers run inside SendMessageW, so the model has already taken the text when this
    // function returns.
    SetFocus(control);
    // Everything is selected first, so the first character replaces the old content instead of
    // being added to it.
    SendMessageW(control, EM_SETSEL, 0, -1);
    // A carriage return acts as the Enter key in a multi-line field: "Привет\rмир" gives two
    // lines.
    for (const wchar_t c : text) SendMessageW(control, WM_CHAR, c, 1);
}

}  // namespace

class MainWindowTest : public testing::Test {
protected:
    // Start is the last step here: a failed assertion inside it leaves only Start, and the test
    // body is then skipped by the framework. A test that calls Start by itself does not get that
    // skip.
    void SetUp() override { Start(); }
    // The program goes first, while the clock, the shell and the flag it was given pointers to are
    // still alive.
    void TearDown() override { program_.reset(); }

    // The program in the test's folder, as a start of the real one would be.
    void Start() {
        win32view::DesktopOptions options;
        options.ExeName = exeName_.empty() ? folder_.File("Delvorin.exe") : exeName_;
        // Nothing of the machine: no autostart store, no mail, no echo.
        options.Services = TForm1Services{};
        options.Services.Clock = &clock_;
        options.Services.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        options.Services.IsProcessRunning = [this](const std::string&, bool) { return updateRunning_; };
        if (jobPort_ != 0) {
            // The mail job, as the program runs it, to a server on loopback that the echo finds.
            options.Services.PingHost = [](const std::string&, std::uint16_t) { return 3; };
            options.Services.SendUsrMail = [port = jobPort_](const delivery::UsrMail& mail) {
                delivery::MailJobSeams seams;
                seams.Port = static_cast<std::uint16_t>(port);
                seams.Locale = platform::LocaleFromName("ru_RU.UTF-8");
                return delivery::SendUsrMail(mail, seams);
            };
            options.Services.IsTransientMailError = [](const std::exception& error) {
                return delivery::IsTransientMailFailure(error);
            };
        }
        options.Shell = &shell_;
        program_ = std::make_unique<win32view::DesktopProgram>(std::move(options));
        program_->Show();
        ASSERT_TRUE(win32test::PumpUntil([this] { return IsWindowVisible(Window()) != FALSE; }));
        win32test::Pump(100);
    }

    HWND Window() { return program_->Main().Handle(); }
    // Gives null for an id that has no control, which the design test relies on for the fields
    // left out.
    HWND Item(MainWindow::Control id) { return program_->Main().Item(id); }
    // Returns only when the button's handler has ended, and that includes any message box it
    // opens. A BoxAnswerer must therefore exist before the call, or the test stays inside the box.
    void Click(MainWindow::Control id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

    // What an update leaves in receive/: a good report and the usage file.
    void WriteReceiveFolder() {
        CreateDirectoryA(folder_.File("receive").c_str(), nullptr);
        for (const char* name : {"receive\\LAST_REC.TXT", "receive\\CONS0001.USR"}) {
            FILE* file = std::fopen(folder_.File(name).c_str(), "wb");
            ASSERT_NE(file, nullptr) << name;
            std::fputs("Bank A, 2010 =0001\r\n", file);
            std::fclose(file);
        }
    }

    win32test::ScratchFolder folder_;
    std::string exeName_;  // empty: Delvorin.exe in the test's folder
    bool updateRunning_ = false;
    int jobPort_ = 0;  // non-zero: the job's mail goes to this port on loopback
    FixedClock clock_;
    RecordingShell shell_;
    // Declared last because it points into the members above; members are destroyed in reverse
    // order.
    std::unique_ptr<win32view::DesktopProgram> program_;
};

TEST_F(MainWindowTest, ShowsTheWindowAsDesigned) {
    EXPECT_EQ(TextOf(Window()), L"K+ сопровождение ");
    const LONG_PTR style = GetWindowLongPtrW(Window(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    const struct {
        MainWindow::Control id;
        const wchar_t* text;
    } texts[] = {
        {MainWindow::kLabel1, L"Утилита для автоматической\r\n отправки \"USR\" "},
        {MainWindow::kLabel3, L" Название клиента"},
        {MainWindow::kLabel2, L"адрес получателя"},
        {MainWindow::kLabel4, L"Настройки почтового сервера"},
        {MainWindow::kLabel5, L"Сюда можно ввести \r\nкраткий текст письма"},
        {MainWindow::kButton1, L"Отправить"},
        {MainWindow::kButton2, L"Выход"},
        {MainWindow::kCheckBox1, L"Запомнить"},
    };
    for (const auto& expected : texts) {
        HWND control = Item(expected.id);
        ASSERT_NE(control, nullptr) << expected.id;
        EXPECT_TRUE(IsWindowVisible(control)) << expected.id;
        EXPECT_EQ(ShownText(control), expected.text) << expected.id;
    }
    // The design texts are cue banners, grey in empty fields.
    const struct {
        int number;
        const wchar_t* hint;
    } edits[] = {{2, L"Название клиента"}, {3, L"адрес отправителя"}, {4, L"адрес получателя"},
                 {5, L"smtp сервер"},      {8, L"логин"},             {9, L"пароль"}};
    for (const auto& edit : edits) {
        HWND control = Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + edit.number - 1));
        ASSERT_NE(control, nullptr) << edit.number;
        EXPECT_TRUE(IsWindowVisible(control)) << edit.number;
        EXPECT_EQ(TextOf(control), L"") << edit.number;
        wchar_t cue[64] = {};
        EXPECT_TRUE(SendMessageW(control, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64)) << edit.number;
        EXPECT_EQ(std::wstring(cue), edit.hint) << edit.number;
    }
    for (const int hidden : {1, 6, 7})
        EXPECT_EQ(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + hidden - 1)), nullptr) << hidden;
    EXPECT_TRUE(GetWindowLongPtrW(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 8)), GWL_STYLE) &
                ES_PASSWORD);
    EXPECT_EQ(SendMessageW(Item(MainWindow::kCheckBox1), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(ShownText(Item(MainWindow::kButton3)), L"Проверить");
    EXPECT_EQ(ShownText(Item(MainWindow::kButton4)), L"Журнал");
    EXPECT_FALSE(IsWindowVisible(Item(MainWindow::kStatusLine)));  // no job yet
    EXPECT_EQ(GetFocus(), Item(MainWindow::kButton2));

    // Each control its own hint or none; the window's description sits on the program's picture.
    std::vector<std::pair<HWND, std::wstring>> hints{
        {Item(MainWindow::kImage1), L"Программа для отправки USR после обновления К+  на Ваш почтовый ящик."},
        {Item(MainWindow::kImage2), L"О программе"}};
    TForm1& form = program_->Form();
    const std::pair<int, const TEdit*> fields[] = {{2, &form.Edit2}, {3, &form.Edit3}, {4, &form.Edit4},
                                                   {5, &form.Edit5}, {8, &form.Edit8}, {9, &form.Edit9}};
    for (const auto& [number, field] : fields)
        if (!field->Hint.empty())
            hints.emplace_back(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + number - 1)),
                               win32view::ToWide(field->Hint));
    EXPECT_EQ(ToolTexts(program_->Main().Tooltip()), hints);
    EXPECT_EQ(program_->Tray().Hint(), L"Программа ожидает завершения пополнения");
    EXPECT_TRUE(program_->Tray().Shown());

    RECT client{};
    GetClientRect(Window(), &client);
    EXPECT_EQ(client.right, MainWindow::kClientWidth);
    EXPECT_EQ(client.bottom, MainWindow::kClientHeight);
    // Centred on the work area.
    RECT frame{}, work{};
    GetWindowRect(Window(), &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 2);

    EXPECT_TRUE(win32test::SaveScreenshot(Window(), win32test::ScreenshotPath("main-window.png")));
    // With the caption, where the desktop lets the program draw its own frame.
    win32test::SaveScreenshot(Window(), win32test::ScreenshotPath("main-window-frame.png"), true);
}

TEST_F(MainWindowTest, SendWithoutClientNameShowsTheMessage) {
    // Changing the text of the window notifies its parent as typing does, and that is how the
    // model learns of the empty name.
    SetWindowTextW(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 1)), L"");
    EXPECT_EQ(program_->Form().Edit2.Text(), "");

    win32test::BoxAnswerer answerer("message-box.png");
    Click(MainWindow::kButton1);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    const win32test::SeenBox& box = answerer.Seen().front();
    EXPECT_EQ(box.caption, L"Delvorin");
    EXPECT_EQ(box.text, L"Незаполнено поле \" Название организации клиента\"");
    EXPECT_FALSE(box.icon);
    // A disabled owner is what makes the box modal: the main window takes no input until it is
    // answered.
    EXPECT_TRUE(box.ownerDisabled);
    EXPECT_TRUE(IsWindowVisible(Window()));
}

TEST_F(MainWindowTest, ErrorsShowWithIconAndFullStop) {
    win32test::BoxAnswerer answerer("error-box.png");
    // Dispatch catches what the handler throws and shows it, returning once the box is closed, so
    // the boxes come in the order of these lines. A full stop is added to a text that lacks one;
    // the third already ends in one and keeps just that.
    program_->Form().Dispatch([] { throw base::Exception("<user@example.com>: Recipient address rejected"); });
    program_->Form().Dispatch([] { throw base::Exception(base::W("Нет связи")); });
    program_->Form().Dispatch([] { throw base::Exception("Connect timed out."); });
    ASSERT_EQ(answerer.Seen().size(), 3u);
    EXPECT_EQ(answerer.Seen()[0].caption, L"Delvorin");
    EXPECT_TRUE(answerer.Seen()[0].icon);
    EXPECT_EQ(answerer.Seen()[0].text, L"<user@example.com>: Recipient address rejected.");
    EXPECT_EQ(answerer.Seen()[1].text, L"Нет связи.");
    EXPECT_EQ(answerer.Seen()[2].text, L"Connect timed out.");
    EXPECT_TRUE(IsWindowVisible(Window()));
}

// Typed text reaches the model in its code page, and the model's changes reach the window.
TEST_F(MainWindowTest, FieldsAndModelStayInStep) {
    Type(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 3)), L"Иванов@example.com");
    EXPECT_EQ(program_->Form().Edit4.Text(), base::W("Иванов@example.com"));

    // Checked before typing, so that the later true can only come from the typed text.
    EXPECT_FALSE(program_->Form().Memo1.Modified());
    Type(Item(MainWindow::kMemo1), L"Привет\rмир");
    ASSERT_EQ(program_->Form().Memo1.Lines().Count(), 2);
    EXPECT_EQ(program_->Form().Memo1.Lines()[0], base::W("Привет"));
    EXPECT_EQ(program_->Form().Memo1.Lines()[1], base::W("мир"));
    EXPECT_TRUE(program_->Form().Memo1.Modified());

    // Now the other way round: the model is changed directly and the window must follow at once,
    // without pumping.
    program_->Form().Memo1.SetText(base::W("Обновление\r\nзавершено"));
    EXPECT_EQ(TextOf(Item(MainWindow::kMemo1)), L"Обновление\r\nзавершено");
    program_->Form().Edit5.SetText("smtp.example.com");
    EXPECT_EQ(TextOf(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 4))), L"smtp.example.com");

    // The box starts checked, so one click clears it.
    Click(MainWindow::kCheckBox1);
    EXPECT_FALSE(program_->Form().CheckBox1.Checked());
    program_->Form().CheckBox1.SetChecked(true);
    EXPECT_EQ(SendMessageW(Item(MainWindow::kCheckBox1), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// A left click on the icon in the taskbar's notification area: a real click through the input
// queue, on Wine's virtual desktop, where the area is the right end of the taskbar.
static bool ClickTrayIcon(DWORD button) {
    // Both ways to fail, no visible taskbar and input not accepted, give false, so the caller's
    // assertion stops the test before it waits for a click that never came.
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT area{};
    if (taskbar == nullptr || !IsWindowVisible(taskbar) || !GetWindowRect(taskbar, &area)) return false;
    // Ten pixels in from the right end, at half height: a taskbar from 570 to 600 on a screen 800
    // wide is clicked at 790, 585.
    SetCursorPos(area.right - 10, (area.top + area.bottom) / 2);
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = button;
    // Press and release must be of the same button; any value other than the left press is
    // released as the right one.
    input[1].mi.dwFlags = button == MOUSEEVENTF_LEFTDOWN ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    // The result is the number of events queued, not handled. Their effect shows only once the
    // caller pumps messages.
    return SendInput(2, input, sizeof(INPUT)) == 2;
}

// The minimize button sends the window to the tray; a left click on the icon brings it back.
TEST_F(MainWindowTest, MinimizeHidesAndTheTrayIconRestores) {
    // Minimizing is turned into hiding, so the wait is for an invisible window, not for an iconic
    // one.
    SendMessageW(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(win32test::PumpUntil([this] { return !IsWindowVisible(Window()); }));
    EXPECT_FALSE(program_->Form().Visible());
    EXPECT_TRUE(program_->Tray().Shown());
    EXPECT_EQ(program_->Form().Timer1.Interval(), 0);  // no watch started

    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (taskbar == nullptr) {
        // No notification area on this desktop: what the shell would send for the click.
        SendMessageW(program_->Tray().Window(), win32view::TrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
    } else {
        // A desktop that has just started shows its taskbar a little later.
        ASSERT_TRUE(win32test::PumpUntil([taskbar] { return IsWindowVisible(taskbar) != FALSE; }));
        // Gives the taskbar time to place the icon before the click aims at it.
        win32test::Pump(300);
        // The right click opens the icon's menu, which stays until dismissed; it brings nothing back.
        static bool menuSeen;
        // A plain function pointer cannot capture, hence the static; it is cleared here because it
        // would keep its value if the test ran again in the same process.
        menuSeen = false;
        // Without a window the system picks the timer's id, so the returned one is needed to stop
        // it. The menu runs its own message loop inside the click's handling, and that loop still
        // delivers this timer.
        const UINT_PTR dismiss = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
            // The system's window class for popup menus.
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu != nullptr && IsWindowVisible(menu)) menuSeen = true;
            // Ends the menu's loop; without it the pumping below would not get control back.
            EndMenu();
        });
        ASSERT_TRUE(ClickTrayIcon(MOUSEEVENTF_RIGHTDOWN));
        // Running out of time is not an error here; the check of menuSeen after the timer is
        // stopped reports it.
        win32test::PumpUntil([] { return menuSeen; }, 3000);
        win32test::Pump(300);
        KillTimer(nullptr, dismiss);
        EXPECT_TRUE(menuSeen);
        EXPECT_FALSE(IsWindowVisible(Window()));
        ASSERT_TRUE(ClickTrayIcon(MOUSEEVENTF_LEFTDOWN));
    }
    ASSERT_TRUE(win32test::PumpUntil([this] { return IsWindowVisible(Window()) != FALSE; }));
    // Visible alone would also be true of a minimized window, so this proves a real restore.
    EXPECT_FALSE(IsIconic(Window()));
    EXPECT_TRUE(program_->Form().Visible());
}

// Closing from the system menu ends the message loop once its handler has returned; the end
// saves the settings.
TEST_F(MainWindowTest, ClosingEndsTheLoopAndSavesTheSettings) {
    SetWindowTextW(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 4)), L"smtp.example.com");
    // Posted, not sent, so that the close is handled inside Run's loop, whose end is what is being
    // tested.
    PostMessageW(Window(), WM_CLOSE, 0, 0);
    // A loop that never ends would end here with 1.
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    // The loop returns the quit code: 0 from the program's own close, 1 from the guard.
    EXPECT_EQ(program_->Run(), 0);
    KillTimer(nullptr, guard);
    EXPECT_TRUE(program_->Form().Closed());
    // Finish reports a failed save in a box; an empty list shows that none came up, and the
    // answerer keeps the test from hanging if one does.
    win32test::BoxAnswerer answerer;
    program_->Finish();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_FALSE(program_->Tray().Shown());
    const std::string settings = win32test::ReadFile(folder_.File("Delvorin.INI"));
    EXPECT_NE(settings.find("SMTPserver=smtp.example.com"), std::string::npos) << settings;
}

TEST_F(MainWindowTest, RememberClearedSavesNothing) {
    // Clears the box, which is checked at the start; the exit button then closes the form without
    // a save to follow.
    Click(MainWindow::kCheckBox1);
    Click(MainWindow::kButton2);
    EXPECT_TRUE(program_->Form().Closed());
    program_->Finish();
    EXPECT_FALSE(win32test::FileExists(folder_.File("Delvorin.INI")));
}

// A settings file that cannot be written is reported at the end, and the end goes on.
TEST_F(MainWindowTest, AFailedSaveAtTheEndIsShown) {
    // The program from SetUp is ended first, so that two of them do not run side by side.
    program_.reset();
    // The folder does not exist, so the start succeeds but the settings file cannot be created at
    // the end.
    exeName_ = "C:\\nonexistent-delvorin-folder\\Delvorin.exe";
    Start();
    win32test::BoxAnswerer answerer;
    program_->Finish();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_TRUE(answerer.Seen()[0].icon);
    EXPECT_EQ(answerer.Seen()[0].text, L"Unable to write to C:\\nonexistent-delvorin-folder\\Delvorin.INI.");
}

// The small picture opens the about window as a modal dialog over the main window; its texts,
// its link and its keys.
TEST_F(MainWindowTest, ThePictureOpensTheAboutWindow) {
    program_->About().WebAddress = "https://delvorin.example/";
    win32view::AboutWindow& about = program_->AboutBox();
    struct Seen {
        bool shown = false, ownerDisabled = false, okFocused = false;
        POINT centre{};
        std::wstring caption, name, version, ok;
        std::vector<std::pair<HWND, std::wstring>> hints;
        size_t opensAfterLabelClicks = 99;
    } seen;
    static Seen* current;
    static win32view::AboutWindow* window;
    static RecordingShell* shell;
    current = &seen;
    window = &about;
    shell = &shell_;
    const UINT_PTR check = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (!IsWindowVisible(window->Handle())) return;
        KillTimer(nullptr, id);
        current->shown = true;
        current->centre = CentreOf(window->Handle());
        current->ownerDisabled = !IsWindowEnabled(GetWindow(window->Handle(), GW_OWNER));
        current->okFocused = GetFocus() == window->OKButton();
        current->caption = TextOf(window->Handle());
        current->name = TextOf(window->Item(win32view::AboutWindow::kProductName));
        current->version = TextOf(window->Item(win32view::AboutWindow::kVersion));
        current->ok = TextOf(window->OKButton());
        current->hints = ToolTexts(window->Tooltip());
        win32test::SaveScreenshot(window->Handle(), win32test::ScreenshotPath("about-window.png"));
        // A click on what lies on the panel is no click on the link; one on its surface is.
        for (const auto id2 : {win32view::AboutWindow::kProductName, win32view::AboutWindow::kProgramIcon,
                               win32view::AboutWindow::kVersion}) {
            SendMessageW(window->Item(id2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            SendMessageW(window->Item(id2), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        current->opensAfterLabelClicks = shell->opened.size();
        RECT panel{};
        GetClientRect(window->Panel(), &panel);
        SendMessageW(window->Panel(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, panel.bottom - 4));
        SendMessageW(window->Panel(), WM_LBUTTONUP, 0, MAKELPARAM(4, panel.bottom - 4));
        // Enter presses the default button.
        PostMessageW(window->OKButton(), WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(window->OKButton(), WM_KEYUP, VK_RETURN, 0xC0000001);
    });
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
        PostMessageW(window->Handle(), WM_CLOSE, 0, 0);  // the window did not close by its keys
    });
    SendMessageW(Item(MainWindow::kImage2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(Item(MainWindow::kImage2), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    KillTimer(nullptr, check);
    KillTimer(nullptr, guard);

    EXPECT_TRUE(seen.shown);
    ExpectCentredOver(seen.centre, Window());
    EXPECT_TRUE(seen.ownerDisabled);
    EXPECT_TRUE(seen.okFocused);
    EXPECT_EQ(seen.caption, L"О программе");
    EXPECT_EQ(seen.name, L"      Delvorin\r\n для отправки файла USR");
    EXPECT_EQ(seen.version, L"Версия:  1.3.5");
    EXPECT_EQ(seen.ok, L"ОК");
    EXPECT_EQ(seen.hints, (std::vector<std::pair<HWND, std::wstring>>{{about.Panel(), L"Посетить сайт программы"}}));
    EXPECT_EQ(seen.opensAfterLabelClicks, 0u);
    EXPECT_EQ(shell_.opened, std::vector<std::string>{"https://delvorin.example/"});
    EXPECT_FALSE(IsWindowVisible(about.Handle()));
    EXPECT_TRUE(IsWindowEnabled(Window()));
    const LONG_PTR style = GetWindowLongPtrW(about.Handle(), GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
}

// The log button and the tray menu's entry open the log, read again, newest last.
TEST_F(MainWindowTest, TheLogOpensFromTheButtonAndTheTrayMenu) {
    const std::string lines = base::W("21.06.2010 10:00:00 Файлы USR успешно отправлены: Иванов\r\n");
    FILE* log = std::fopen(folder_.File("maillog.txt").c_str(), "wb");
    ASSERT_NE(log, nullptr);
    std::fwrite(lines.data(), 1, lines.size(), log);
    std::fclose(log);

    HMENU menu = program_->Tray().Menu();
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    std::vector<std::wstring> entries;
    for (int i = 0; i < 4; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        entries.emplace_back(text);
    }
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Открыть", L"Проверить", L"Журнал", L"Выход"}));

    Click(MainWindow::kButton4);
    win32view::MailLogWindow& window = program_->MailLog();
    ASSERT_TRUE(win32test::PumpUntil([&] { return IsWindowVisible(window.Handle()) != FALSE; }));
    EXPECT_EQ(TextOf(window.Handle()), L"Журнал отправок");
    ExpectCentredOver(CentreOf(window.Handle()), Window());
    EXPECT_EQ(TextOf(window.Text()), L"21.06.2010 10:00:00 Файлы USR успешно отправлены: Иванов");
    EXPECT_EQ(ShownText(window.CloseButton()), L"Закрыть");
    win32test::Pump(200);
    win32test::SaveScreenshot(window.Handle(), win32test::ScreenshotPath("log-window.png"));
    SendMessageW(window.CloseButton(), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window.Handle()));

    // The menu's entry, as the shell delivers a choice: after the menu's own loop.
    PostMessageW(program_->Tray().Window(), win32view::TrayIcon::kMenuCommand, 3, 0);
    ASSERT_TRUE(win32test::PumpUntil([&] { return IsWindowVisible(window.Handle()) != FALSE; }));
    SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
    EXPECT_FALSE(program_->Form().Closed());
}

// A job asked for: the window goes to the tray; brought back, it shows what the job waits for,
// and the tray's hint says the same.
TEST_F(MainWindowTest, APendingJobShowsItsStatus) {
    updateRunning_ = true;
    program_->Form().Edit2.SetText("Ivanov");
    program_->Form().Edit3.SetText("engineer@example.com");
    program_->Form().Edit4.SetText("mailbox@example.com");
    program_->Form().Edit5.SetText("127.0.0.1");
    {
        win32test::BoxAnswerer answerer;
        Click(MainWindow::kButton1);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].text, L"OK, после обновления я отправлю Вам USR");
    }
    ASSERT_TRUE(win32test::PumpUntil([this] { return !IsWindowVisible(Window()); }));
    ASSERT_TRUE(program_->Form().JobPending());
    EXPECT_NE(program_->Tray().Hint(), L"Программа ожидает завершения пополнения");
    EXPECT_EQ(program_->Tray().Hint(), win32view::ToWide(program_->Form().TrayHint()));

    SendMessageW(program_->Tray().Window(), win32view::TrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
    ASSERT_TRUE(win32test::PumpUntil([this] { return IsWindowVisible(Window()) != FALSE; }));
    HWND status = Item(MainWindow::kStatusLine);
    EXPECT_TRUE(IsWindowVisible(status));
    std::wstring expected;
    for (const wchar_t c : win32view::ToWide(program_->Form().StatusText())) {
        if (c == L'\n') expected += L'\r';
        expected += c;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(TextOf(status), expected);
    RECT client{};
    GetClientRect(Window(), &client);
    EXPECT_EQ(client.bottom, MainWindow::kClientHeight + MainWindow::kStatusBand);
    win32test::Pump(200);
    win32test::SaveScreenshot(Window(), win32test::ScreenshotPath("status-line.png"));
}

// A taskbar that starts again (Explorer restarted) knows no icons; the program puts its own back.
TEST_F(MainWindowTest, TheIconComesBackWithANewTaskbar) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    // The shell knows an icon by its window and number together, so these two must match what the
    // program registered.
    icon.hWnd = program_->Tray().Window();
    icon.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));  // what the old taskbar took with it
    // With no flags set this changes nothing and serves as a question: it fails when the shell
    // does not know the icon.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &icon));
    // Registering the same name gives the same message number to all programs in a session, so the
    // tray window recognizes this as the taskbar's announcement.
    SendMessageW(program_->Tray().Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));
    EXPECT_TRUE(program_->Tray().Shown());
}

// A server that takes the connection and never answers: while the send waits on it, the tray menu
// and the boxes answer, and "Выход" from the menu asks, then stops the send at once.
TEST_F(MainWindowTest, ASilentServerLeavesTheWindowTheTrayAndTheBoxesAnswering) {
    testsupport::ScriptedPeer silent("!stall 3000\n!until QUIT\n!eof\n");
    program_.reset();
    jobPort_ = silent.Port();
    Start();
    WriteReceiveFolder();
    TForm1& form = program_->Form();
    form.Edit3.SetText("kplus@example.com");
    form.Edit4.SetText("engineer@example.com");
    form.Edit5.SetText("127.0.0.1");
    form.Dispatch(&TForm1::Timer2Timer);
    ASSERT_TRUE(win32test::PumpUntil([&] { return silent.Connections() == 1; }));
    EXPECT_TRUE(form.JobPending());

    win32view::MailLogWindow& log = program_->MailLog();
    PostMessageW(program_->Tray().Window(), win32view::TrayIcon::kMenuCommand, 3, 0);  // "Журнал"
    ASSERT_TRUE(win32test::PumpUntil([&] { return IsWindowVisible(log.Handle()) != FALSE; }));
    SendMessageW(log.CloseButton(), BM_CLICK, 0, 0);
    {
        win32test::BoxAnswerer answerer("send-under-way-box.png");
        Click(MainWindow::kButton1);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].text.rfind(L"Отправка уже ожидается.\nИдёт отправка USR", 0), 0u)
            << win32view::FromWide(answerer.Seen()[0].text);
    }
    EXPECT_TRUE(form.JobPending());
    {
        // The message loop runs as the program's own; the yes ends it.
        win32test::BoxAnswerer answerer("exit-during-send.png", IDYES);
        PostMessageW(program_->Tray().Window(), win32view::TrayIcon::kMenuCommand, 4, 0);  // "Выход"
        const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
        EXPECT_EQ(program_->Run(), 0);
        KillTimer(nullptr, guard);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_TRUE(answerer.Seen()[0].icon);
    }
    EXPECT_TRUE(form.Closed());
    const DWORD start = GetTickCount();
    program_.reset();
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(silent.Finish(), "");
    EXPECT_FALSE(win32test::FileExists(folder_.File("maillog.txt")));
}

// A server that refuses the job for good: one box, in Russian, with the reason the log gets.
TEST_F(MainWindowTest, ARefusedJobSaysUsrNotSentWithTheReason) {
    testsupport::ScriptedPeer refusing("S: 554 5.7.1 Sender address rejected: access denied\n!close\n");
    program_.reset();
    jobPort_ = refusing.Port();
    Start();
    WriteReceiveFolder();
    TForm1& form = program_->Form();
    form.Edit3.SetText("kplus@example.com");
    form.Edit4.SetText("engineer@example.com");
    form.Edit5.SetText("127.0.0.1");
    win32test::BoxAnswerer answerer("job-failure-box.png");
    form.Dispatch(&TForm1::Timer2Timer);
    ASSERT_TRUE(win32test::PumpUntil([&] { return !answerer.Seen().empty(); }, 10000));
    EXPECT_EQ(answerer.Seen()[0].text,
              L"USR не отправлен.\nПричина: сервер отказал, ответ 554 5.7.1 Sender address rejected: access denied");
    EXPECT_TRUE(answerer.Seen()[0].icon);
    const std::string log = win32test::ReadFile(folder_.File("maillog.txt"));
    EXPECT_NE(log.find(base::W("Причина: сервер отказал, ответ 554")), std::string::npos) << log;
}

// No update running: "Отправить" asks whether to send now; yes sends at once, and a server that does
// not answer after the cut-off defers the job, which the log and the tray's hint say.
TEST_F(MainWindowTest, WithoutAnUpdateTheFileGoesAtOnceAndADeferralIsSaid) {
    program_.reset();
    clock_.now = base::EncodeDate(2010, 6, 21) + base::EncodeTime(16, 5, 0, 0);
    Start();
    WriteReceiveFolder();
    TForm1& form = program_->Form();
    form.Edit2.SetText("Ivanov");
    form.Edit3.SetText("kplus@example.com");
    form.Edit4.SetText("engineer@example.com");
    form.Edit5.SetText("127.0.0.1");
    {
        win32test::BoxAnswerer answerer("send-now-question.png", IDNO);
        Click(MainWindow::kButton1);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].text, L"Обновление Консультант + не запущено. Отправить USR сейчас?");
        EXPECT_TRUE(answerer.Seen()[0].icon);
        EXPECT_TRUE(IsWindowVisible(Window()));
        EXPECT_FALSE(form.JobPending());
    }
    {
        // The deferral ends the program's message loop.
        win32test::BoxAnswerer answerer(std::string(), IDYES);
        PostMessageW(Item(MainWindow::kButton1), BM_CLICK, 0, 0);
        const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
        EXPECT_EQ(program_->Run(), 0);
        KillTimer(nullptr, guard);
        EXPECT_EQ(answerer.Seen().size(), 1u);
    }
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(program_->Tray().Hint().rfind(L"Отправка отложена до следующего входа в систему", 0), 0u)
        << win32view::FromWide(program_->Tray().Hint());
    form.Dispatch(&TForm1::Button4Click);
    win32view::MailLogWindow& log = program_->MailLog();
    ASSERT_TRUE(win32test::PumpUntil([&] { return IsWindowVisible(log.Handle()) != FALSE; }));
    const std::wstring text = TextOf(log.Text());
    const std::wstring deferral = L"Отправка USR отложена до следующего входа в систему, последняя попытка: 21.06.2010 16:05:00";
    EXPECT_NE(text.find(deferral), std::wstring::npos) << win32view::FromWide(text);
    win32test::Pump(200);
    win32test::SaveScreenshot(log.Handle(), win32test::ScreenshotPath("log-deferral.png"));
}

// The words typed in the letter field stay at the top of the letter the attempt makes, the report
// below them (here the attempt finds no server and waits for its retry).
TEST_F(MainWindowTest, TheTypedLetterStaysAboveTheReport) {
    WriteReceiveFolder();
    Type(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 1)), L"Ivanov");
    Type(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 3)), L"engineer@example.com");
    Type(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 2)), L"kplus@example.com");
    Type(Item(static_cast<MainWindow::Control>(MainWindow::kEdit1 + 4)), L"127.0.0.1");
    Type(Item(MainWindow::kMemo1), L"Пополнение прошло. Всё хорошо.");
    {
        win32test::BoxAnswerer answerer(std::string(), IDYES);
        Click(MainWindow::kButton1);
        ASSERT_EQ(answerer.Seen().size(), 1u);
    }
    ASSERT_TRUE(win32test::PumpUntil([this] { return program_->Form().JobStatus().Phase == TJobPhase::Retrying; }));
    EXPECT_EQ(TextOf(Item(MainWindow::kMemo1)), L"Пополнение прошло. Всё хорошо.\r\n\r\nПополнение прошло успешно ");
}
