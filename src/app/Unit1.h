#pragma once
// The main window as a model: the job's fields, its three timers and its event handlers.
// The desktop view shows it; tests drive it without a screen.
//
// The fields keep their design names; what each is for:
//   Edit1      the job's date (short date format), set at start; not shown
//   Edit2      client name with its "_<date>" suffix; the subject and the .zip name are made of it
//   Edit3      sender address (From); INI [SMTP] EmailSMTP
//   Edit4      recipient address; INI [Options] Email
//   Edit5      SMTP server, host or host:port; INI [SMTP] SMTPserver
//   Edit6      the mail's subject "USR <client name>", filled by the delivery attempt; not shown
//   Edit7      the ".zip" text, filled by the delivery attempt; only "not empty" counts; not shown
//   Edit8      SMTP login, empty for none; INI [SMTP] LoginSMTP
//   Edit9      SMTP password, shown masked; INI [SMTP] PassSMTP, stored protected
//   Memo1      the letter text
//   CheckBox1  "Запомнить": save the settings when the window goes
//   Timer1     polls the process list: 30 s after "Отправить", then every 5 min until cons.exe ends
//   Timer2     the delivery-due event: 5 min after the update's end, 15 min between retries,
//              10 min after an automatic start
//   Timer3     hides the window 100 ms after an automatic start
#include <functional>
#include <string>

#include "app/ApplicationHost.h"
#include "app/BackgroundTask.h"
#include "app/CheckBox.h"
#include "app/Edit.h"
#include "app/FormServices.h"
#include "app/JobStatus.h"
#include "app/MailLogBox.h"
#include "app/Memo.h"
#include "app/StaticControls.h"
#include "app/Timer.h"
#include "app/UserDialogs.h"
#include "delivery/DeliveryAttempt.h"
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
    TButton Button3;  // "Проверить": the test letter
    TButton Button4;  // "Журнал": the log window
    std::string Button3BusyCaption;  // while the test letter is under way
    TImage Image2;
    TRzTrayIcon RzTrayIcon1;
    std::string CheckBox1Caption;
    // The tray icon's menu; each item runs the handler of the window's control of the same role.
    TMenuItem MenuOpen, MenuTest, MenuLog, MenuExit;

    // The job's record. Edit1, Edit6 and Edit7 are not shown; Edit9 is shown masked.
    TEdit Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9;
    TMemo Memo1;
    TCheckBox CheckBox1;
    // The [SMTP] settings with no field of their own: how the mail server is reached ("auto",
    // "starttls", "tls", "none") and the fingerprint of a server certificate taken without an authority.
    std::string Security;
    std::string CertificateSHA256;
    TTimer Timer1, Timer2, Timer3;
    // The engineer's words for the letter, as Memo1 held them at "Отправить" (without blank lines
    // around them); they go at the top of the letter and are kept with a deferred job.
    base::TStringList JobLetter;
    // What the log window shows; read again each time it opens.
    TMailLogBox MailLog;

    // Runs after every change of a field or of the visibility, with "Edit1".."Edit9", "Memo1",
    // "CheckBox1", "Visible", "Status" (the status line and the tray hint) or "Button3" (the test
    // letter started or ended). Changes the view writes into the fields come back here too.
    std::function<void(const std::string& controlName)> OnChanged;

    bool Visible() const noexcept { return visible_; }
    // Hiding raises the hide event (RzTrayIcon1MinimizeApp).
    void SetVisible(bool visible);
    // Asks the application to end; the running handler goes on to its end.
    void Close();
    bool Closed() const noexcept { return closed_; }

    // A job was asked for and has not ended: the timers will still do something, or an attempt runs.
    bool JobPending() const;
    const TJobStatus& JobStatus() const noexcept { return status_; }
    // The status line of the window: empty while there is no job.
    std::string StatusText() const;
    // The tray icon's hint: the design hint while there is no job, else the status in a line.
    std::string TrayHint() const;
    // A test letter is under way; "Проверить" waits for it.
    bool TestLetterBusy() const noexcept { return testLetter_.Busy(); }

    // Runs a handler as the message loop does: an error that leaves it reaches the default error
    // display and the program goes on. The view calls every event through here.
    void Dispatch(void (TForm1::*handler)(TObject* Sender));
    void Dispatch(const std::function<void()>& handler);

    // Event handlers; they may raise, Dispatch shows what they raise.
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // "Отправить": waits for the running update; without one, offers to send at once.
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);  // "Выход"; asks first while a job is pending
    // "Проверить": the test letter with the fields as they are, off the window's thread; the job,
    // its timers and the log stay as they are. The outcome comes in a box.
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);  // "Журнал"
    void Image2Click(TObject* Sender);   // the about window
    void RzTrayIcon1MinimizeApp(TObject* Sender);  // also the window's hide event and minimize button
    void RzTrayIcon1Click(TObject* Sender);        // left click on the tray icon: back from the tray
    void Timer1Timer(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Timer3Timer(TObject* Sender);

    void SetAutostartEntry(const std::string& Name, bool Remove);
    void LoadSettings();
    void SaveSettings();
    // The job's letter in the settings file, for the start that resumes a deferred job; loading
    // takes it out of the file.
    void SaveJobLetter();
    void LoadJobLetter();

    // The settings file: the executable's path with the extension ".INI".
    std::string SettingsPath() const;
    // The K+ folder: where K+ keeps its files and the program its settings and log.
    std::string ProgramFolder() const;

private:
    void Changed(const std::string& controlName);
    void TrayMinimizeAction();
    bool UpdateRunning() const;
    void SendNow();
    // The message that refuses the fields for a mail, or empty.
    std::string SendFieldsRefusal() const;
    void ShowTestLetterOutcome(const delivery::TestLetterResult& result, std::exception_ptr error);
    base::TDateTime Now() const;
    void SetStatus(TJobPhase phase, int nextInMs = 0);
    void SetOutcome(bool sent, std::string reason);
    delivery::AttemptServices AttemptServicesOf();
    void StartAttemptNetwork(delivery::PreparedAttempt attempt, delivery::AttemptServices services);
    void EndAttempt(const delivery::PreparedAttempt& attempt, const delivery::AttemptNetworkResult& result,
                    const delivery::AttemptServices& services);
    void StallAttempt(const std::exception& error);

    TApplicationHost& application_;
    TUserDialogs& dialogs_;
    TForm1Services services_;
    bool visible_ = true;
    bool closed_ = false;
    bool attempting_ = false;
    TJobStatus status_;
    std::string attemptReason_;  // the reason the attempt logged last
    // Last: they stop and wait for work under way before the rest of the window goes.
    TBackgroundTask testLetter_;
    TBackgroundTask attemptNetwork_;
};

bool IsValidMailAddress(const std::string& Text);
// The send request's refusal of the SMTP server and sender fields, or empty when both will do.
std::string MailSettingsRefusal(const std::string& server, const std::string& sender);
bool IsValidMailChars(const std::string& Text);
