#pragma once
// The main window as a model: the job's fields, its three timers and its event handlers.
// The desktop view shows it; tests drive it without a screen.
#include <functional>
#include <string>

#include "app/ApplicationHost.h"
#include "app/CheckBox.h"
#include "app/Edit.h"
#include "app/FormServices.h"
#include "app/Memo.h"
#include "app/StaticControls.h"
#include "app/Timer.h"
#include "app/UserDialogs.h"
#include "platform/Timers.h"

class TObject {
public:
    virtual ~TObject() = default;
};

class TForm1 : public TObject {
public:
    TForm1(TApplicationHost& application, TUserDialogs& dialogs, platform::TimerService& timers,
           TForm1Services services = TForm1Services::System());
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Design texts.
    std::string Caption;
    std::string Hint;
    TLabel Label1, Label2, Label3, Label4, Label5;
    TButton Button1, Button2;
    TImage Image2;
    TRzTrayIcon RzTrayIcon1;
    std::string CheckBox1Caption;

    // The job's record. Edit1, Edit6 and Edit7 are not shown; Edit9 is shown masked.
    TEdit Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9;
    TMemo Memo1;
    TCheckBox CheckBox1;
    // The [SMTP] settings with no field of their own: how the mail server is reached ("auto",
    // "starttls", "tls", "none") and the fingerprint of a server certificate taken without an authority.
    std::string Security;
    std::string CertificateSHA256;
    TTimer Timer1, Timer2, Timer3;

    // Runs after every change of a field or of the visibility, with "Edit1".."Edit9", "Memo1",
    // "CheckBox1" or "Visible". Changes the view writes into the fields come back here too.
    std::function<void(const std::string& controlName)> OnChanged;

    bool Visible() const noexcept { return visible_; }
    // Hiding raises the hide event (RzTrayIcon1MinimizeApp).
    void SetVisible(bool visible);
    // Asks the application to end; the running handler goes on to its end.
    void Close();
    bool Closed() const noexcept { return closed_; }

    // Runs a handler as the message loop does: an error that leaves it reaches the default error
    // display and the program goes on. The view calls every event through here.
    void Dispatch(void (TForm1::*handler)(TObject* Sender));
    void Dispatch(const std::function<void()>& handler);

    // Event handlers; they may raise, Dispatch shows what they raise.
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void Button1Click(TObject* Sender);  // "Отправить"
    void Button2Click(TObject* Sender);  // "Выход"
    void Image2Click(TObject* Sender);   // the about window
    void RzTrayIcon1MinimizeApp(TObject* Sender);  // also the window's hide event and minimize button
    void RzTrayIcon1Click(TObject* Sender);        // left click on the tray icon: back from the tray
    void Timer1Timer(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Timer3Timer(TObject* Sender);

    void SetAutostartEntry(const std::string& Name, bool Remove);
    void LoadSettings();
    void SaveSettings();

    // The settings file: the executable's path with the extension ".INI".
    std::string SettingsPath() const;
    // The folder of the executable, where K+ keeps its files.
    std::string ProgramFolder() const;

private:
    void Changed(const std::string& controlName);
    void TrayMinimizeAction();
    bool UpdateRunning() const;

    TApplicationHost& application_;
    TUserDialogs& dialogs_;
    TForm1Services services_;
    bool visible_ = true;
    bool closed_ = false;
};

bool IsValidMailAddress(const std::string& Text);
// The send request's refusal of the SMTP server and sender fields, or empty when both will do.
std::string MailSettingsRefusal(const std::string& server, const std::string& sender);
bool IsValidMailChars(const std::string& Text);
