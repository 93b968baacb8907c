#include "delivery/DeliveryAttempt.h"

#include <vector>

#include "base/CodePage1251.h"
#include "delivery/CertificateNote.h"
#include "delivery/FailureReason.h"
#include "delivery/MailJob.h"
#include "delivery/MailLog.h"
#include "delivery/MailServerSettings.h"
#include "delivery/UpdateReport.h"
#include "platform/FileSearch.h"

namespace delivery {

namespace {

// 16:00:00.000 as milliseconds since midnight, 57600000.
constexpr int kCutOffMsOfDay = 16 * 3600 * 1000;

// The fixed failure line stays as tools read it; the reason follows on a line of its own.
base::TDateTime LogFailure(const AttemptServices& services, const std::string& reason) {
    // One clock reading serves both the log line and the caller's cut-off test, so the logged time
    // and the outcome cannot fall on different sides of 16:00.
    const base::TDateTime now = services.Clock->Now();
    const std::string log = LogFilePath(services.ProgramFolder);
    AppendLogLine(log, base::W("Отправка USR потерпела неудачу: ") + base::DateTimeToStr(now, services.Format));
    AppendLogLine(log, FailureReasonLine(reason));
    // Comes after both log lines, so a log that cannot be written throws before the callback is
    // told.
    if (services.OnFailure) services.OnFailure(reason);
    return now;
}

// A deferral is said in the log too: the job moves to the next logon.
AttemptOutcome RetryOrDefer(const AttemptServices& services, base::TDateTime now) {
    if (!IsPastCutOff(now)) return AttemptOutcome::Retry;
    AppendLogLine(LogFilePath(services.ProgramFolder),
                  base::W("Отправка USR отложена до следующего входа в систему, последняя попытка: ") +
                      base::DateTimeToStr(now, services.Format));
    return AttemptOutcome::Deferred;
}

// The engineer's words stay at the top of the letter; the report follows after an empty line.
void PutWordsAbove(ReportMemo& letter, const base::TStringList& words) {
    if (words.Empty()) return;
    letter.Insert(0, "");
    for (int i = words.Count(); i-- > 0;) letter.Insert(0, words[i]);
}

// Reads the subject and attachment text back from the record, so both must be set before this
// runs. An empty login turns UseLogin off, whatever the password holds.
UsrMail MailOf(AttemptRecord& record, const std::string& usrPath) {
    UsrMail mail;
    mail.Lines = record.Letter().Lines();
    mail.DateText = record.JobDate();
    mail.ClientName = record.ClientName();
    mail.Sender = record.Sender();
    mail.Recipient = record.Recipient();
    mail.Server = record.Server();
    mail.Subject = record.Subject();
    mail.AttachPath = usrPath;
    mail.Login = record.Login();
    mail.Password = record.Password();
    mail.UseLogin = !mail.Login.empty();
    mail.Attach = !record.AttachText().empty();
    mail.Security = record.Security();
    mail.CertificateSHA256 = record.CertificateSHA256();
    return mail;
}

}  // namespace

std::string ReceiveFolder(const std::string& programFolder) {
    return platform::JoinPath(programFolder, platform::ExistingName(programFolder, "receive"));
}

std::string ReportFilePath(const std::string& programFolder) {
    const std::string receive = ReceiveFolder(programFolder);
    return platform::JoinPath(receive, platform::ExistingName(receive, "LAST_REC.TXT"));
}

std::string LogFilePath(const std::string& programFolder) {
    return platform::JoinPath(programFolder, platform::ExistingName(programFolder, "maillog.txt"));
}

std::string FindUsrFile(const std::string& programFolder) {
    const std::string receive = ReceiveFolder(programFolder);
    const std::vector<std::string> found = platform::FindEntries(receive, "CONS*.usr");
    return found.empty() ? std::string() : platform::JoinPath(receive, found.front());
}

bool IsPastCutOff(base::TDateTime now) {
    const base::TimeParts t = base::DecodeTime(now);
    const int msOfDay = ((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond;
    // Strictly later: 16:00:00.000 still counts as before the cut-off, 16:00:00.001 is past it.
    return msOfDay > kCutOffMsOfDay;
}

AttemptOutcome RunDeliveryAttempt(AttemptRecord& record, const AttemptServices& services) {
    const PreparedAttempt attempt = PrepareDeliveryAttempt(record, services);
    return FinishDeliveryAttempt(attempt, RunAttemptNetwork(attempt, services), services);
}

PreparedAttempt PrepareDeliveryAttempt(AttemptRecord& record, const AttemptServices& services) {
    LoadUpdateReport(ReportFilePath(services.ProgramFolder), record.Letter());
    PutWordsAbove(record.Letter(), record.TypedLetter());

    const std::string usrPath = FindUsrFile(services.ProgramFolder);
    // One box, one failure in the log, and no try to open a file without a name.
    if (usrPath.empty()) services.ShowMessage(base::W("CONS*.USR не найден "));

    record.SetAttachText(platform::JoinPath(services.ProgramFolder, record.ClientName() + ".zip"));
    record.SetSubject("USR " + record.ClientName());

    PreparedAttempt attempt;
    attempt.Server = ParseServerField(record.Server(), MailPort);
    attempt.Mail = MailOf(record, usrPath);
    attempt.UsrMissing = usrPath.empty();
    return attempt;
}

AttemptNetworkResult RunAttemptNetwork(const PreparedAttempt& attempt, const AttemptServices& services) {
    AttemptNetworkResult result;
    if (attempt.UsrMissing) return result;
    // A server on the same segment answers in under a millisecond: 0 ms is an answer.
    result.Reachable = services.PingHost(attempt.Server.Host, attempt.Server.Port) >= 0;
    if (!result.Reachable) return result;
    try {
        result.Receipt = services.SendUsrMail(attempt.Mail);
    } catch (...) {
        result.Error = std::current_exception();
    }
    return result;
}

AttemptOutcome FinishDeliveryAttempt(const PreparedAttempt& attempt, const AttemptNetworkResult& result,
                                     const AttemptServices& services) {
    const MailServerAddress& server = attempt.Server;
    if (attempt.UsrMissing) return RetryOrDefer(services, LogFailure(services, FailureReason(UsrFileMissing{})));
    if (!result.Reachable)
        return RetryOrDefer(services, LogFailure(services, FailureReason(ServerUnreachable{server.Host, server.Port})));
    if (result.Error) {
        try {
            std::rethrow_exception(result.Error);
        } catch (const std::exception& error) {
            if (services.IsTransientMailError && services.IsTransientMailError(error))
                return RetryOrDefer(services, LogFailure(services, FailureReason(error, server.Port)));
            // A final error still ends in the error box; the log keeps its reason too, and a log that
            // cannot be written must not hide the error itself.
            try {
                LogFailure(services, FailureReason(error, server.Port));
            } catch (const std::exception&) {
            }
            throw;
        }
    }
    const std::string log = LogFilePath(services.ProgramFolder);
    AppendLogLine(log, base::W("Файлы USR успешно отправлены: ") + base::DateTimeToStr(services.Clock->Now(), services.Format));
    if (const auto& unverified = result.Receipt.UnverifiedCertificate)
        AppendLogLine(log, UnverifiedCertificateNote(server.Host, *unverified));
    return AttemptOutcome::Sent;
}

}  // namespace delivery
