#include "app/Unit1.h"

#include <exception>

#include "base/CodePage1251.h"
#include "base/DateFormat.h"
#include "base/Exception.h"
#include "base/TextUtil.h"
#include "delivery/DeliveryAttempt.h"
#include "delivery/FailureReason.h"
#include "delivery/MailLog.h"
#include "delivery/MailJob.h"
#include "delivery/MailServerSettings.h"
#include "platform/FileSearch.h"
#include "platform/FormatSettings.h"
#include "transport/IdAbort.h"

namespace {

using base::W;

// The same name must be used to write, find and remove the entry; otherwise a deferred job would
// not be resumed, or would resume at every start.
constexpr const char* kAutostartName = "Delvorin";
// In milliseconds: Timer1 looks first after 30 seconds and then every 5 minutes; Timer2 waits 5
// minutes once the update has ended, or 10 after a resumed start.
constexpr int kFirstPollMs = 30000;
constexpr int kPollMs = 300000;
constexpr int kResumeWaitMs = 600000;
constexpr int kRecipientCheckLength = 50;

// The lines between the first and the last that hold more than blanks; none when no line does.
base::TStringList EngineerWords(const base::TStringList& lines) {
    int first = 0;
    int last = lines.Count() - 1;
    while (first <= last && base::Trim(lines[first]).empty()) ++first;
    while (last >= first && base::Trim(lines[last]).empty()) --last;
    base::TStringList words;
    for (int i = first; i <= last; ++i) words.Add(lines[i]);
    return words;
}

// The window's fields as the delivery attempt sees them.
class FormRecord final : public delivery::AttemptRecord {
public:
    explicit FormRecord(TForm1& form) : form_(form) {}
    delivery::ReportMemo& Letter() override { return form_.Memo1; }
    std::string JobDate() const override { return form_.Edit1.Text(); }
    std::string ClientName() const override { return form_.Edit2.Text(); }
    std::string Sender() const override { return form_.Edit3.Text(); }
    std::string Recipient() const override { return form_.Edit4.Text(); }
    std::string Server() const override { return form_.Edit5.Text(); }
    std::string Subject() const override { return form_.Edit6.Text(); }
    void SetSubject(std::string text) override { form_.Edit6.SetText(std::move(text)); }
    std::string AttachText() const override { return form_.Edit7.Text(); }
    void SetAttachText(std::string text) override { form_.Edit7.SetText(std::move(text)); }
    std::string Login() const override { return form_.Edit8.Text(); }
    std::string Password() const override { return form_.Edit9.Text(); }
    base::TStringList TypedLetter() const override { return form_.JobLetter; }
    std::string Security() const override { return form_.Security; }
    std::string CertificateSHA256() const override { return form_.CertificateSHA256; }

private:
    TForm1& form_;
};

}  // namespace

TForm1::TForm1(TApplicationHost& application, TUserDialogs& dialogs, platform::TimerService& timers,
               TForm1Services services)
    : Caption(W("K+ сопровождение ")),
      Hint(W("Программа для отправки USR после обновления К+  на Ваш почтовый ящик.")),
      Label1{W("Утилита для автоматической\n отправки \"USR\" ")},
      Label2{W("адрес получателя")},
      Label3{W(" Название клиента")},
      Label4{W("Настройки почтового сервера")},
      Label5{W("Сюда можно ввести \nкраткий текст письма")},
      Button1{W("Отправить")},
      Button2{W("Выход")},
      Button3{W("Проверить")},
      Button4{W("Журнал")},
      Button3BusyCaption(W("Проверка...")),
      Image2{W("О программе")},
      RzTrayIcon1{W("Программа ожидает завершения пополнения")},
      CheckBox1Caption(W("Запомнить")),
      MenuOpen{W("Открыть")},
      MenuTest{W("Проверить")},
      MenuLog{W("Журнал")},
      MenuExit{W("Выход")},
      Edit1(""),
      // The design texts are hints, not values: an untouched field is empty.
      Edit2("", "", W("Название клиента")),
      Edit3("", "", W("адрес отправителя")),
      Edit4("", "", W("адрес получателя")),
      Edit5("", W("Имя или адрес smtp сервера; порт - через двоеточие, например smtp.example.ru:465 (без порта - 25)"),
            W("smtp сервер")),
      Edit6(W("тема")),
      Edit7(W("путь аттача")),
      Edit8("", "", W("логин ")),
      Edit9("", "", W("пароль")),
      CheckBox1(true),
      Security(delivery::DefaultSecurity),
      Timer1(timers, true, 0),
      Timer2(timers, false, 0),
      Timer3(timers, false, 100),
      application_(application),
      dialogs_(dialogs),
      services_(std::move(services)),
      testLetter_(timers),
      attemptNetwork_(timers) {
    if (services_.Clock == nullptr) services_.Clock = &platform::SystemClock();
    TEdit* edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    for (int i = 0; i < 9; ++i) {
        const std::string name = "Edit" + std::to_string(i + 1);
        edits[i]->OnChange = [this, name] { Changed(name); };
    }
    Memo1.OnChange = [this] { Changed("Memo1"); };
    CheckBox1.OnChange = [this] { Changed("CheckBox1"); };
    Timer1.OnTimer = [this] { Dispatch(&TForm1::Timer1Timer); };
    Timer2.OnTimer = [this] { Dispatch(&TForm1::Timer2Timer); };
    Timer3.OnTimer = [this] { Dispatch(&TForm1::Timer3Timer); };
}

void TForm1::Changed(const std::string& controlName) {
    if (OnChanged) OnChanged(controlName);
}

void TForm1::SetVisible(bool visible) {
    if (visible == visible_) return;
    // Set before the hide event, because RzTrayIcon1MinimizeApp calls SetVisible(false) again;
    // that inner call finds nothing to change and ends the recursion.
    visible_ = visible;
    Changed("Visible");
    if (!visible_) RzTrayIcon1MinimizeApp(this);
}

void TForm1::Close() {
    closed_ = true;
    // Work under way stops at its next wait; its socket is closed on its own thread.
    attemptNetwork_.RequestStop();
    testLetter_.RequestStop();
    application_.Terminate();
}

void TForm1::Dispatch(void (TForm1::*handler)(TObject* Sender)) {
    Dispatch([this, handler] { (this->*handler)(this); });
}

void TForm1::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        dialogs_.ShowError(ErrorDisplayText(error.what()));
    }
}

std::string TForm1::ProgramFolder() const { return application_.KPlusFolder(); }

std::string TForm1::SettingsPath() const {
    const std::string exe = application_.ExeName();
    const std::size_t slash = exe.find_last_of('/');
    const std::size_t dot = exe.find_last_of('.');
    // A dot counts as an extension only after the last slash: /opt/app.d/prog has none, and prog
    // stays whole.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? exe.substr(0, dot) : exe;
    // Beside the K+ files, also when the program itself is installed elsewhere.
    if (ProgramFolder() == platform::FolderOf(exe)) return stem + ".INI";
    return platform::JoinPath(ProgramFolder(), slash == std::string::npos ? stem : stem.substr(slash + 1)) + ".INI";
}

void TForm1::FormCreate(TObject*) {
    LoadSettings();
    const base::TFormatSettings format = platform::FormatSettingsOf(services_.Locale);
    const std::string today = base::DateToStr(services_.Clock->Now(), format);
    Edit1.SetText(today);

    // Only a suffix that an earlier start appended ("_" and a date) is replaced; a name typed
    // without one is kept whole.
    std::string name = Edit2.Text();
    const std::size_t underscore = name.find_last_of('_');
    if (underscore != std::string::npos && base::IsShortDateText(name.substr(underscore + 1), format))
        name.erase(underscore);
    // A name that is none (only the hint, or nothing) stays empty, so that the send request asks for it.
    name = Edit2.ValueOf(name);
    Edit2.SetText(name.empty() ? name : name + "_" + today);

    bool resume = false;
    try {
        resume = services_.AutostartHas && services_.AutostartHas(kAutostartName);
    } catch (const std::exception&) {
        resume = false;
    }
    if (resume) {
        SetAutostartEntry(kAutostartName, true);
        LoadJobLetter();
        Timer3.SetEnabled(true);
        Timer2.SetInterval(kResumeWaitMs);
        Timer1.SetEnabled(false);
        SetStatus(TJobPhase::Resuming, Timer3.Interval() + kResumeWaitMs);
    }
}

void TForm1::FormDestroy(TObject*) {
    if (CheckBox1.Checked()) SaveSettings();
}

void TForm1::Button1Click(TObject*) {
    // Once the window can come back from the tray, a second request could start a second watch.
    if (JobPending()) {
        dialogs_.ShowMessage(W("Отправка уже ожидается.\n") + StatusText());
        return;
    }
    const std::string refusal = SendFieldsRefusal();
    if (!refusal.empty()) {
        dialogs_.ShowMessage(refusal);
        return;
    }
    if (!UpdateRunning()) {
        // The update may have ended before the program was started: the file can go now.
        if (dialogs_.Ask(W("Обновление Консультант + не запущено. Отправить USR сейчас?"))) SendNow();
        return;
    }
    dialogs_.ShowMessage(W("OK, после обновления я отправлю Вам USR"));
    JobLetter = EngineerWords(Memo1.Lines());
    TrayMinimizeAction();
    SetVisible(false);
    Timer1.SetInterval(kFirstPollMs);
    // A job stopped by an error left the watch disabled; a new request starts it again.
    Timer1.SetEnabled(true);
    SetStatus(TJobPhase::WaitingForUpdate, kFirstPollMs);
}

// The delivery at once, by the road a finished update takes: report, attempt, retries, deferral, log.
void TForm1::SendNow() {
    JobLetter = EngineerWords(Memo1.Lines());
    TrayMinimizeAction();
    SetVisible(false);
    Timer1.SetEnabled(false);
    Timer2Timer(this);
}

std::string TForm1::SendFieldsRefusal() const {
    const std::string recipient = base::Copy(Edit4.Text(), 1, kRecipientCheckLength);
    if (Edit2.Text().empty()) return W("Незаполнено поле \" Название организации клиента\"");
    if (recipient.empty()) return W("Незаполнено поле \" Email адрес");
    if (!IsValidMailAddress(recipient)) return W("Адрес электронной почты введен некорректно!");
    // Without a server or a sender every attempt would fail until the cut-off; say so now.
    return MailSettingsRefusal(Edit5.Text(), Edit3.Text());
}

void TForm1::Button3Click(TObject*) {
    if (testLetter_.Busy() || !services_.SendTestLetter) return;
    const std::string refusal = SendFieldsRefusal();
    if (!refusal.empty()) {
        dialogs_.ShowMessage(refusal);
        return;
    }
    delivery::UsrMail settings;
    settings.DateText = Edit1.Text();
    settings.ClientName = Edit2.Text();
    settings.Sender = Edit3.Text();
    settings.Recipient = Edit4.Text();
    settings.Server = Edit5.Text();
    settings.Login = Edit8.Text();
    settings.Password = Edit9.Text();
    settings.Security = Security;
    settings.CertificateSHA256 = CertificateSHA256;
    // The worker gets copies only: the fields may change while it runs.
    const auto result = std::make_shared<delivery::TestLetterResult>();
    auto work = [send = services_.SendTestLetter, mail = delivery::TestLetterMail(std::move(settings)),
                 result](std::stop_token stop) {
        const TIdAbortScope abortable(std::move(stop));
        *result = send(mail);
    };
    testLetter_.Start(std::move(work), [this, result](std::exception_ptr error) {
        Changed("Button3");
        ShowTestLetterOutcome(*result, error);
    });
    Changed("Button3");
}

void TForm1::ShowTestLetterOutcome(const delivery::TestLetterResult& result, std::exception_ptr error) {
    Dispatch([&] {
        // Tested before the result, which was never filled if the worker threw. Rethrown inside
        // Dispatch, the error takes the same way to the user as one from a handler.
        if (error) std::rethrow_exception(error);
        const std::string text = delivery::TestLetterOutcomeText(result);
        if (result.Sent)
            dialogs_.ShowMessage(text);
        else
            dialogs_.ShowError(text);
    });
}

void TForm1::Button2Click(TObject*) {
    if (JobPending() &&
        !dialogs_.Ask(W("Файлы USR ещё не отправлены. Если выйти сейчас, отправка не состоится до "
                        "следующего запуска программы. Выйти?")))
        return;
    Close();
}

void TForm1::Button4Click(TObject*) {
    MailLog.Load(delivery::LogFilePath(ProgramFolder()));
    application_.ShowMailLog();
}

bool TForm1::JobPending() const {
    // The enabled flag alone is not enough: Timer1 starts enabled with interval 0, and a fresh
    // window would seem to have a job.
    const auto ticking = [](const TTimer& timer) { return timer.Enabled() && timer.Interval() > 0; };
    // attempting_ covers the time an attempt runs, when all three timers are off.
    return attempting_ || ticking(Timer1) || ticking(Timer2) || ticking(Timer3);
}

base::TDateTime TForm1::Now() const { return services_.Clock->Now(); }

std::string TForm1::StatusText() const {
    return JobStatusText(status_, Now(), platform::FormatSettingsOf(services_.Locale));
}

std::string TForm1::TrayHint() const {
    return JobTrayHint(status_, Now(), platform::FormatSettingsOf(services_.Locale), RzTrayIcon1.Hint);
}

// Call SetOutcome first when both change: only this method raises Changed, and the view could
// otherwise read the old outcome.
void TForm1::SetStatus(TJobPhase phase, int nextInMs) {
    status_.Phase = phase;
    // TDateTime counts in days and a day has 86400000 ms: 300000 ms adds about 0.00347, five
    // minutes. The .0 matters, since integer division would give 0 for anything under a day.
    status_.NextCheck = Now() + nextInMs / 86400000.0;
    Changed("Status");
}

void TForm1::SetOutcome(bool sent, std::string reason) {
    // The outcome stays until the next one, so a new request can still show how the last attempt
    // ended.
    status_.LastOutcome = TJobOutcome{Now(), sent, std::move(reason)};
}

void TForm1::Image2Click(TObject*) { application_.ShowAboutBox(); }

void TForm1::TrayMinimizeAction() {
    application_.Minimize();
    RzTrayIcon1MinimizeApp(this);
}

void TForm1::RzTrayIcon1MinimizeApp(TObject*) {
    SetVisible(false);
    application_.RefreshTrayIcon();
}

void TForm1::RzTrayIcon1Click(TObject*) {
    application_.Restore();
    SetVisible(true);
}

bool TForm1::UpdateRunning() const {
    try {
        return services_.IsProcessRunning && services_.IsProcessRunning("cons.exe", false);
    } catch (const std::exception&) {
        return false;  // no process list: the update counts as ended
    }
}

void TForm1::Timer1Timer(TObject*) {
    const bool running = UpdateRunning();
    if (!running) {
        Timer1.SetEnabled(false);
        Timer2.SetInterval(kPollMs);
        Timer2.SetEnabled(true);
    }
    // After the first 30-second wait this lengthens the interval to 5 minutes. With Timer1 just
    // disabled it only stores the value.
    Timer1.SetInterval(kPollMs);
    SetStatus(running ? TJobPhase::WaitingForUpdate : TJobPhase::WaitingToSend, kPollMs);
}

void TForm1::Timer3Timer(TObject*) {
    SetVisible(false);
    Timer3.SetEnabled(false);
    Timer2.SetEnabled(true);
    SetStatus(TJobPhase::Resuming, Timer2.Interval());
}

delivery::AttemptServices TForm1::AttemptServicesOf() {
    delivery::AttemptServices services;
    services.ProgramFolder = ProgramFolder();
    services.Clock = services_.Clock;
    services.Format = platform::FormatSettingsOf(services_.Locale);
    services.ShowMessage = [this](const std::string& text) { dialogs_.ShowMessage(text); };
    // Copies: the network part may run on a thread of its own.
    services.PingHost = services_.PingHost ? services_.PingHost : [](const std::string&, std::uint16_t) { return -1; };
    services.SendUsrMail = services_.SendUsrMail;
    services.IsTransientMailError = services_.IsTransientMailError;
    services.OnFailure = [this](const std::string& text) { attemptReason_ = text; };
    return services;
}

void TForm1::Timer2Timer(TObject*) {
    Timer2.SetEnabled(false);
    delivery::AttemptServices services = AttemptServicesOf();
    FormRecord record(*this);
    attemptReason_.clear();
    attempting_ = true;
    SetStatus(TJobPhase::Sending);
    delivery::PreparedAttempt attempt;
    try {
        attempt = delivery::PrepareDeliveryAttempt(record, services);
    } catch (const std::exception& error) {
        StallAttempt(error);
        return;
    }
    if (services_.JobInPlace) {
        EndAttempt(attempt, delivery::RunAttemptNetwork(attempt, services), services);
        return;
    }
    StartAttemptNetwork(std::move(attempt), std::move(services));
}

// The window goes on while the server answers or not; the end comes back through the event loop.
void TForm1::StartAttemptNetwork(delivery::PreparedAttempt attempt, delivery::AttemptServices services) {
    const auto prepared = std::make_shared<const delivery::PreparedAttempt>(std::move(attempt));
    const auto shared = std::make_shared<const delivery::AttemptServices>(std::move(services));
    const auto result = std::make_shared<delivery::AttemptNetworkResult>();
    attemptNetwork_.Start(
        [prepared, shared, result](std::stop_token stop) {
            const TIdAbortScope abortable(std::move(stop));
            *result = delivery::RunAttemptNetwork(*prepared, *shared);
        },
        [this, prepared, shared, result](std::exception_ptr) {
            Dispatch([&] { EndAttempt(*prepared, *result, *shared); });
        });
}

// The job ends here: the box says so, with the reason the log got, in the user's words.
void TForm1::StallAttempt(const std::exception& error) {
    attempting_ = false;
    const std::string reason = attemptReason_.empty() ? delivery::FailureReason(error) : attemptReason_;
    SetOutcome(false, reason);
    SetStatus(TJobPhase::Stalled);
    dialogs_.ShowError(delivery::JobFailureText(reason));
}

void TForm1::EndAttempt(const delivery::PreparedAttempt& attempt, const delivery::AttemptNetworkResult& result,
                        const delivery::AttemptServices& services) {
    delivery::AttemptOutcome outcome{};
    try {
        outcome = delivery::FinishDeliveryAttempt(attempt, result, services);
    } catch (const std::exception& error) {
        StallAttempt(error);
        return;
    }
    attempting_ = false;
    switch (outcome) {
        case delivery::AttemptOutcome::Sent:
            SetOutcome(true, {});
            SetStatus(TJobPhase::Sent);
            Close();
            break;
        case delivery::AttemptOutcome::Retry:
            Timer2.SetInterval(delivery::kRetryIntervalMs);
            Timer2.SetEnabled(true);
            SetOutcome(false, attemptReason_);
            SetStatus(TJobPhase::Retrying, delivery::kRetryIntervalMs);
            break;
        case delivery::AttemptOutcome::Deferred:
            SaveJobLetter();
            SetAutostartEntry(kAutostartName, false);
            SetOutcome(false, attemptReason_);
            SetStatus(TJobPhase::Deferred);
            Close();
            break;
    }
}

void TForm1::SetAutostartEntry(const std::string& Name, bool Remove) {
    // Autostart is best effort: a store that cannot be written must not stop the program.
    try {
        if (Remove) {
            if (services_.AutostartRemove) services_.AutostartRemove(Name);
        } else if (services_.AutostartWrite) {
            services_.AutostartWrite(Name, application_.ExeName(), application_.StartArguments());
        }
    } catch (...) {
    }
}

std::string MailSettingsRefusal(const std::string& server, const std::string& sender) {
    if (base::Trim(server).empty()) return W("Не указан SMTP сервер");
    // A host name never holds a blank or a control character; the design text "smtp сервер" is not one either.
    if (delivery::HasControlOrBlank(server)) return W("Имя SMTP сервера введено некорректно!");
    try {
        if (!delivery::IsServerHost(delivery::ParseServerField(server, delivery::MailPort).Host))
            return W("Имя SMTP сервера введено некорректно!");
    } catch (const base::EConvertError&) {
        return W("Порт SMTP сервера введен некорректно!");
    }
    if (sender.empty()) return W("Не указан адрес отправителя");
    if (!IsValidMailAddress(sender)) return W("Адрес отправителя введен некорректно!");
    return {};
}

// Letters are ASCII only, so Cyrillic bytes, blanks, + and a second @ are refused. Empty text
// passes.
bool IsValidMailChars(const std::string& Text) {
    for (char c : Text) {
        const bool ok = c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return true;
}

bool IsValidMailAddress(const std::string& Text) {
    const std::size_t at = Text.find('@');
    if (at == std::string::npos) return false;
    const std::string local = Text.substr(0, at);
    const std::string domain = Text.substr(at + 1);
    // IsValidMailChars lets empty text through, so an empty part before the @ must be caught here.
    if (local.empty()) return false;
    if (domain.size() < 5) return false;
    // Pos counts from 1 and gives 0 for no dot, and the first dot needs at least two characters
    // after it: in ab.ru it is at 3 of 5 and passes, in abc.r it is at 4 and is refused.
    const int dot = base::Pos(".", domain);
    if (dot == 0 || dot > static_cast<int>(domain.size()) - 2) return false;
    return IsValidMailChars(local) && IsValidMailChars(domain);
}
