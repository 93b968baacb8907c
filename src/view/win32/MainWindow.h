#pragma once
// The main window on screen, viewing a TForm1: fields and model stay in step both ways.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "view/win32/DialogKeys.h"
#include "view/win32/Fonts.h"
#include "view/win32/OwnedWindow.h"
#include "view/win32/Pictures.h"
#include "view/win32/Tooltips.h"

namespace win32view {

class MainWindow final : public OwnedWindow {
public:
    // Control identifiers, also what tests look the controls up by.
    enum Control : int {
        kEdit1 = 1001,  // kEdit1 + n - 1 is EditN; Edit1, Edit6 and Edit7 have no control
        kMemo1 = 1010,
        kCheckBox1,
        kButton1,
        kButton2,
        kImage1,
        kImage2,
        kLabel1,
        kLabel2,
        kLabel3,
        kLabel4,
        kLabel5,
        kButton3,  // "Проверить"
        kButton4,  // "Журнал"
        kStatusLine,
    };
    // The client area as it is laid out at 96 dots per inch; at another density it scales.
    static constexpr int kClientWidth = 572;
    static constexpr int kClientHeight = 392;
    // The status line, while a job is pending, adds a band above the buttons.
    static constexpr int kStatusBand = 50;

    // The view takes the model's OnChanged; the model must outlive it. The window starts hidden.
    // Throws base::Exception when a window or control cannot be created.
    explicit MainWindow(TForm1& model);
    ~MainWindow() override;

    HWND Item(Control id) const { return GetDlgItem(Handle(), id); }
    HWND Tooltip() const { return tooltips_->Handle(); }
    UINT Dpi() const { return dpi_; }

    // Shows or hides the window as the model says; the first showing centres it and gives
    // "Выход" the focus.
    void FollowModelVisibility();
    // Back from the tray or from a minimized state, in front.
    void Restore();

    // Ends the message loop once the running handler has returned.
    void RequestQuit();

    // Runs after the status line or the test letter's state has changed (the tray follows them).
    std::function<void()> OnStatusChanged;
    std::function<void()> OnTestLetterChanged;

    // What the message loop hands to the window first: the keyboard as in a dialog box (Tab,
    // Enter for "Отправить", Escape into the tray, the Alt letters).
    bool PreTranslate(MSG& message);

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    HWND AddControl(const wchar_t* windowClass, const std::string& text, DWORD style, DWORD exStyle, int id);
    RECT PlaceOf(int id) const;
    HFONT FontOf(int id) const;
    void Layout();
    void ChangeDpi(UINT dpi, const RECT& suggested);
    void ShowPlaceholders();
    void OnCommand(int id, int code, HWND control);
    void ShowField(const std::string& controlName);
    void ShowMemo();
    void ShowStatus();
    void ShowTestLetterState();

    TForm1& model_;
    UINT dpi_ = 96;
    std::unique_ptr<WindowFonts> fonts_;
    Picture banner_;
    Picture aboutPicture_;
    HBRUSH face_;
    std::unique_ptr<Tooltips> tooltips_;
    std::unique_ptr<DialogKeys> keys_;
    HWND lastFocus_ = nullptr;
    bool firstShow_ = true;
    bool statusShown_ = false;
    bool typing_ = false;   // the change being reported came from this view
    bool showing_ = false;  // a control is being set from the model
};

}  // namespace win32view
