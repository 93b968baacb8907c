/*
 * Loads the log file into the window's model, which then holds either lines or a note saying why
 * there are none.
 */
#include "app/MailLogBox.h"

#include <exception>

#include "base/CodePage1251.h"
#include "delivery/MailLog.h"

TMailLogBox::TMailLogBox() : Caption(base::W("Журнал отправок")), CloseCaption(base::W("Закрыть")) {}

void TMailLogBox::Load(const std::string& logPath) {
    // Cleared first, so a failed read leaves no earlier lines beside its note.
    lines_.Clear();
    note_.clear();
    try {
        lines_ = delivery::ReadLogLines(logPath);
        if (lines_.Empty()) note_ = base::W("Журнал пуст: ни одной попытки отправки ещё не было.");
    } catch (const std::exception& error) {
        note_ = base::W("Журнал не прочитан: ") + error.what();
    }
}
