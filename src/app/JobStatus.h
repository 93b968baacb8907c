#pragma once
// What the job waits for and how its last attempt ended, in the words the window's status line and
// the tray icon's hint use.
#include <optional>
#include <string>

#include "base/DateFormat.h"
#include "base/DateTime.h"

enum class TJobPhase {
    Idle,              // no job asked for
    WaitingForUpdate,  // polling until cons.exe has ended
    WaitingToSend,     // the update has ended; the delivery is due at NextCheck
    Resuming,          // started at logon for a deferred job; the delivery is due at NextCheck
    Sending,           // an attempt runs
    Retrying,          // the server did not answer; the next attempt at NextCheck
    Deferred,          // handed over to the next logon after the day's cut-off
    Sent,
    Stalled,  // an error stopped the job; nothing more happens until a new request
};

struct TJobOutcome {
    base::TDateTime At = 0;
    bool Sent = false;
    std::string Reason;  // why it failed; empty when sent or unknown
};

struct TJobStatus {
    TJobPhase Phase = TJobPhase::Idle;
    base::TDateTime NextCheck = 0;  // for the phases that wait for a moment
    std::optional<TJobOutcome> LastOutcome;
};

// Up to two lines joined by "\n": what the job waits for and when, then the last outcome with its
// time and reason. Empty while there is no job. Times of another day than now carry their date.
std::string JobStatusText(const TJobStatus& status, base::TDateTime now, const base::TFormatSettings& format);

// The same in one line for the tray icon, cut to what a notification-area hint can hold; idleHint
// while there is no job.
std::string JobTrayHint(const TJobStatus& status, base::TDateTime now, const base::TFormatSettings& format,
                        const std::string& idleHint);

// The longest hint a notification area shows whole (Windows keeps 127 characters).
constexpr std::size_t kTrayHintMaxLength = 127;
