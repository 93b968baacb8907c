#pragma once
// One delivery attempt: the letter from the update report, the USR file, the reachability check,
// the mail job and the log line; the caller turns the outcome into timers and the window's end.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "base/DateFormat.h"
#include "base/StringList.h"
#include "delivery/MailJob.h"
#include "delivery/MailServerSettings.h"
#include "delivery/ReportMemo.h"
#include "delivery/UsrMail.h"
#include "platform/Clock.h"

namespace delivery {

enum class AttemptOutcome {
    Sent,      // close the main window
    Retry,     // the delivery-due event again in 15 minutes
    Deferred,  // write the autostart value and close the main window
};

constexpr int kRetryIntervalMs = 900000;

// The main window's fields as the attempt reads and writes them.
class AttemptRecord {
public:
    virtual ~AttemptRecord() = default;
    virtual ReportMemo& Letter() = 0;               // Memo1
    virtual std::string JobDate() const = 0;        // Edit1
    virtual std::string ClientName() const = 0;     // Edit2
    virtual std::string Sender() const = 0;         // Edit3
    virtual std::string Recipient() const = 0;      // Edit4
    virtual std::string Server() const = 0;         // Edit5: host or host:port
    virtual std::string Subject() const = 0;        // Edit6
    virtual void SetSubject(std::string text) = 0;
    virtual std::string AttachText() const = 0;     // Edit7
    virtual void SetAttachText(std::string text) = 0;
    virtual std::string Login() const = 0;          // Edit8
    virtual std::string Password() const = 0;       // Edit9
    // The engineer's own words for the letter, kept from the send request; empty for none.
    virtual base::TStringList TypedLetter() const { return {}; }
    // The [SMTP] settings "Security" and "CertificateSHA256".
    virtual std::string Security() const { return "auto"; }
    virtual std::string CertificateSHA256() const { return std::string(); }
};

struct AttemptServices {
    std::string ProgramFolder;  // the K+ folder
    const platform::Clock* Clock = nullptr;
    base::TFormatSettings Format;
    std::function<void(const std::string& text)> ShowMessage;  // modal, returns when closed
    // The host alone, and the port the mail goes to.
    std::function<int(const std::string& host, std::uint16_t port)> PingHost;
    std::function<MailReceipt(const UsrMail& mail)> SendUsrMail;
    // Errors of the mail job that count like an unreachable server; unset means none.
    std::function<bool(const std::exception& error)> IsTransientMailError;
    // Told the reason of each logged failure; may be unset.
    std::function<void(const std::string& reason)> OnFailure;
};

// Paths in the K+ folder; existing names are found without regard to letter case.
std::string ReceiveFolder(const std::string& programFolder);
std::string ReportFilePath(const std::string& programFolder);
std::string LogFilePath(const std::string& programFolder);
// The first entry matching CONS*.usr by name, or empty.
std::string FindUsrFile(const std::string& programFolder);

// Whether the time of day is later than 16:00:00; the date does not count.
bool IsPastCutOff(base::TDateTime now);

// Every failure after the report is read logs the failure line and its reason; a transient one
// then retries or defers, any other is raised again, as are the report's and the log's errors.
// The three steps below in a row.
AttemptOutcome RunDeliveryAttempt(AttemptRecord& record, const AttemptServices& services);

// What the attempt has made of the fields before it goes to the network.
struct PreparedAttempt {
    MailServerAddress Server;
    UsrMail Mail;
    bool UsrMissing = false;  // nothing to send: no echo, no mail job, a failure logged
};

// What the network part brought back: whether the server answered, and what the mail job raised.
struct AttemptNetworkResult {
    bool Reachable = false;
    std::exception_ptr Error;
    MailReceipt Receipt;  // of the delivered message
};

// The letter from the report, the USR file, the subject: on the window's thread, as it writes fields.
PreparedAttempt PrepareDeliveryAttempt(AttemptRecord& record, const AttemptServices& services);
// The reachability check and the mail job. Uses only services.PingHost and services.SendUsrMail, so
// it may run on a thread of its own; raises nothing.
AttemptNetworkResult RunAttemptNetwork(const PreparedAttempt& attempt, const AttemptServices& services);
// The log lines and the outcome, back on the window's thread; raises the mail job's final error.
AttemptOutcome FinishDeliveryAttempt(const PreparedAttempt& attempt, const AttemptNetworkResult& result,
                                     const AttemptServices& services);

}  // namespace delivery
