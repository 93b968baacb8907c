/*
 * Turns a job's phase, next check time and last outcome into text for the user, keeping nothing
 * between calls. Both public functions build the same two parts, a wait line and an outcome line,
 * and differ in how they join them and in what an idle job gives. The caller passes now, so the
 * same status can read differently after midnight.
 */
#include "app/JobStatus.h"

#include "base/CodePage1251.h"

namespace {

using base::W;

// Within one day the time alone is enough; seen at 23:40, a moment at 00:05 the next day gets its
// date in front.
std::string Moment(base::TDateTime at, base::TDateTime now, const base::TFormatSettings& format) {
    if (base::DateOf(at) == base::DateOf(now)) return base::TimeToStr(at, format);
    return base::DateToStr(at, format) + " " + base::TimeToStr(at, format);
}

std::string WaitLine(const TJobStatus& status, base::TDateTime now, const base::TFormatSettings& format) {
    const std::string next = Moment(status.NextCheck, now, format);
    // Four phases use next; for the others NextCheck carries no meaning. There is no default
    // label, so a compiler can warn about a phase left out.
    switch (status.Phase) {
        case TJobPhase::Idle:
            return {};
        case TJobPhase::WaitingForUpdate:
            return W("Ожидание окончания пополнения К+, следующая проверка в ") + next;
        case TJobPhase::WaitingToSend:
            return W("Пополнение завершено, отправка USR в ") + next;
        case TJobPhase::Resuming:
            return W("Продолжение отложенной отправки, отправка USR в ") + next;
        case TJobPhase::Sending:
            return W("Идёт отправка USR");
        case TJobPhase::Retrying:
            return W("Почтовый сервер не ответил, следующая попытка в ") + next;
        case TJobPhase::Deferred:
            return W("Отправка отложена до следующего входа в систему");
        case TJobPhase::Sent:
            return W("Файлы USR отправлены");
        case TJobPhase::Stalled:
            return W("Отправка остановлена ошибкой; нажмите \"Отправить\", чтобы начать заново");
    }
    return {};
}

std::string OutcomeLine(const TJobOutcome& outcome, base::TDateTime now, const base::TFormatSettings& format) {
    std::string line = W("Последняя попытка в ") + Moment(outcome.At, now, format) + ": ";
    if (outcome.Sent) return line + W("отправлено");
    line += W("неудача");
    if (!outcome.Reason.empty()) line += W(" — ") + outcome.Reason;
    return line;
}

// A reason may hold the lines of a server reply; the status shows them as one.
std::string OneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        // A run of line ends gives one space: a, CR LF, CR LF, b becomes "a b". Line ends at the
        // very start give none.
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string JobStatusText(const TJobStatus& status, base::TDateTime now, const base::TFormatSettings& format) {
    if (status.Phase == TJobPhase::Idle) return {};
    std::string text = WaitLine(status, now, format);
    if (status.LastOutcome) {
        text += '\n';
        text += OneLine(OutcomeLine(*status.LastOutcome, now, format));
    }
    return text;
}

std::string JobTrayHint(const TJobStatus& status, base::TDateTime now, const base::TFormatSettings& format,
                        const std::string& idleHint) {
    if (status.Phase == TJobPhase::Idle) return idleHint;
    std::string hint = WaitLine(status, now, format);
    if (status.LastOutcome) {
        hint += ". ";
        hint += OneLine(OutcomeLine(*status.LastOutcome, now, format));
    }
    // The ellipsis is one byte in this code page, so a 130-byte hint keeps its first 126 bytes and
    // ends at exactly 127.
    if (hint.size() > kTrayHintMaxLength) hint = hint.substr(0, kTrayHintMaxLength - 1) + "\x85";  // "…"
    return hint;
}
