// The main and the log window's keyboard, through the program's own message loop filter and the
// system's input queue: Tab order, Enter, Escape and the Alt letters.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "Win32TestSupport.h"
#include "view/win32/DesktopProgram.h"

namespace {

using win32test::TextOf;
using win32view::MainWindow;

constexpr MainWindow::Control Edit(int number) { return static_cast<MainWindow::Control>(MainWindow::kEdit1 + number - 1); }

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        win32view::DesktopOptions options;
        options.ExeName = folder_.File("Delvorin.exe");
        options.Services = TForm1Services{};
        program_ = std::make_unique<win32view::DesktopProgram>(std::move(options));
        program_->Show();
        ASSERT_TRUE(Pump([this] { return IsWindowVisible(Window()) && GetForegroundWindow() == Window(); }));
    }

    HWND Window() { return program_->Main().Handle(); }
    HWND Item(MainWindow::Control id) { return program_->Main().Item(id); }
    int FocusId() { return GetDlgCtrlID(GetFocus()); }

    // The message loop as the program runs it, until done() or the time is up.
    bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        MSG message;
        while (!done()) {
            if (GetTickCount64() > end) return false;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (program_->PreTranslate(message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }
    void PumpFor(int ms) {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
        Pump([end] { return GetTickCount64() >= end; }, ms + 1000);
    }

    // A key pressed on the keyboard with the modifiers held, into the focused control; returns
    // once done() holds (by default once the focus has moved), or after a while.
    void Press(WORD key, std::initializer_list<WORD> modifiers = {}, std::function<bool()> done = nullptr) {
        HWND before = GetFocus();
        if (!done) done = [before] { return GetFocus() != before; };
        std::vector<INPUT> input;
        auto add = [&input](WORD vk, bool up) {
            INPUT one{};
            one.type = INPUT_KEYBOARD;
            one.ki.wVk = vk;
            one.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            input.push_back(one);
        };
        for (WORD modifier : modifiers) add(modifier, false);
        add(key, false);
        add(key, true);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) add(*it, true);
        ASSERT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)), input.size());
        Pump(done, 2000);
        PumpFor(20);
    }

    // Alt with a letter of the Russian layout, as the layout delivers it.
    void AltLetter(wchar_t letter) {
        PostMessageW(GetFocus(), WM_SYSCHAR, letter, 1 << 29);
        PumpFor(60);
    }

    LONG_PTR ButtonType(MainWindow::Control id) { return GetWindowLongPtrW(Item(id), GWL_STYLE) & BS_TYPEMASK; }

    win32test::ScratchFolder folder_;
    std::unique_ptr<win32view::DesktopProgram> program_;
};

}  // namespace

// Tab and Shift+Tab go round every field, the check box and every button in the window's order;
// the letter field lets Tab and Ctrl+Tab out. The default button is the one with the focus, else
// "Отправить".
TEST_F(KeyboardTest, TabGoesRoundEveryControlInVisualOrder) {
    const std::vector<int> order{Edit(2), Edit(4), Edit(3), Edit(5), Edit(8), Edit(9),
                                 MainWindow::kMemo1, MainWindow::kCheckBox1, MainWindow::kButton4,
                                 MainWindow::kButton1, MainWindow::kButton3, MainWindow::kButton2};
    SetFocus(Item(Edit(2)));
    std::vector<int> forward{FocusId()};
    for (size_t i = 0; i < order.size(); ++i) {
        Press(VK_TAB);
        forward.push_back(FocusId());
        if (FocusId() == MainWindow::kButton2) {
            EXPECT_EQ(ButtonType(MainWindow::kButton2), BS_DEFPUSHBUTTON);
            EXPECT_EQ(ButtonType(MainWindow::kButton1), BS_PUSHBUTTON);
        }
    }
    std::vector<int> expected = order;
    expected.push_back(Edit(2));  // round again
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(ButtonType(MainWindow::kButton1), BS_DEFPUSHBUTTON);
    EXPECT_EQ(ButtonType(MainWindow::kButton2), BS_PUSHBUTTON);
    // A field reached by Tab has its text selected, to be typed over.
    DWORD from = 1, to = 0;
    SendMessageW(Item(Edit(2)), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, static_cast<DWORD>(GetWindowTextLengthW(Item(Edit(2)))));

    std::vector<int> backward;
    for (size_t i = 0; i < order.size(); ++i) {
        Press(VK_TAB, {VK_SHIFT});
        backward.push_back(FocusId());
    }
    EXPECT_EQ(backward, std::vector<int>(expected.rbegin() + 1, expected.rend()));

    SetFocus(Item(MainWindow::kMemo1));
    Press(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(FocusId(), MainWindow::kCheckBox1);
    SetFocus(Item(MainWindow::kMemo1));
    Press(VK_TAB, {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(FocusId(), Edit(9));
    EXPECT_EQ(TextOf(Item(MainWindow::kMemo1)), L"");  // no tab typed into the letter
}

// Enter makes a new line in the letter, presses the focused button, and else "Отправить".
TEST_F(KeyboardTest, EnterPressesTheFocusedOrTheDefaultButton) {
    HWND memo = Item(MainWindow::kMemo1);
    SetFocus(memo);
    const auto typed = [memo](const wchar_t* text) { return [memo, text] { return TextOf(memo) == text; }; };
    Press('A', {}, typed(L"a"));
    Press(VK_RETURN, {}, typed(L"a\r\n"));
    Press('B', {}, typed(L"a\r\nb"));
    EXPECT_EQ(TextOf(Item(MainWindow::kMemo1)), L"a\r\nb");
    EXPECT_EQ(program_->Form().Memo1.Lines().Count(), 2);

    SetWindowTextW(Item(Edit(2)), L"");
    SetFocus(Item(Edit(4)));
    {
        win32test::BoxAnswerer answerer;
        Press(VK_RETURN, {}, [&] { return !answerer.Seen().empty(); });
        ASSERT_FALSE(answerer.Seen().empty());
        EXPECT_EQ(answerer.Seen()[0].text, L"Незаполнено поле \" Название организации клиента\"");
    }

    SetFocus(Item(MainWindow::kButton4));
    const auto logShown = [this] { return IsWindowVisible(program_->MailLog().Handle()) != FALSE; };
    Press(VK_RETURN, {}, logShown);
    EXPECT_TRUE(logShown());
    EXPECT_TRUE(IsWindowVisible(Window()));
}

// Escape sends the main window into the tray as minimize does, and closes the log window.
TEST_F(KeyboardTest, EscapeHidesTheMainWindowAndClosesTheLog) {
    HWND log = program_->MailLog().Handle();
    SetFocus(Item(MainWindow::kButton4));
    Press(VK_RETURN, {}, [log] { return IsWindowVisible(log) && GetForegroundWindow() == log; });
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), program_->MailLog().CloseButton());
    Press(VK_ESCAPE, {}, [log] { return !IsWindowVisible(log); });
    EXPECT_FALSE(IsWindowVisible(log));

    SetForegroundWindow(Window());
    SetFocus(Item(MainWindow::kMemo1));
    Press(VK_ESCAPE, {}, [this] { return !IsWindowVisible(Window()); });
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_FALSE(program_->Form().Visible());
    EXPECT_FALSE(program_->Form().Closed());
    EXPECT_TRUE(program_->Tray().Shown());
}

// Each label and button shows its Alt letter; a label's takes the focus to its field, a button's
// presses it.
TEST_F(KeyboardTest, AltLettersReachTheirControls) {
    const struct {
        MainWindow::Control id;
        const wchar_t* text;
    } marked[] = {
        {MainWindow::kLabel3, L" &Название клиента"},
        {MainWindow::kLabel2, L"&адрес получателя"},
        {MainWindow::kLabel4, L"Настройки почтового &сервера"},
        {MainWindow::kLabel5, L"Сюда можно ввести \r\nкраткий &текст письма"},
        {MainWindow::kCheckBox1, L"&Запомнить"},
        {MainWindow::kButton4, L"&Журнал"},
        {MainWindow::kButton1, L"&Отправить"},
        {MainWindow::kButton3, L"&Проверить"},
        {MainWindow::kButton2, L"&Выход"},
    };
    for (const auto& control : marked) EXPECT_EQ(TextOf(Item(control.id)), control.text) << control.id;

    const struct {
        wchar_t letter;
        int focus;
    } labels[] = {{L'а', Edit(4)}, {L'Н', Edit(2)}, {L'с', Edit(3)}, {L'т', MainWindow::kMemo1}};
    for (const auto& label : labels) {
        SetFocus(Item(MainWindow::kButton2));
        AltLetter(label.letter);
        EXPECT_EQ(FocusId(), label.focus) << static_cast<int>(label.letter);
    }

    SetFocus(Item(Edit(2)));
    AltLetter(L'З');
    EXPECT_FALSE(program_->Form().CheckBox1.Checked());
    AltLetter(L'Ж');
    EXPECT_TRUE(Pump([this] { return IsWindowVisible(program_->MailLog().Handle()) != FALSE; }));
}
