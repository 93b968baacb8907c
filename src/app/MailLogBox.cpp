#include "app/MailLogBox.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "base/CodePage1251.h"
#include "delivery/MailLog.h"

TMailLogBox::TMailLogBox() : Caption(base::W("Журнал отправок")), CloseCaption(base::W("Закрыть")) {}

namespace {
// About ten thousand lines: enough to look back over years of jobs, little enough to show at once.
constexpr std::int64_t kShownLogBytes = 1 << 20;
}  // namespace

void TMailLogBox::Load(const std::string& logPath) {
    lines_.Clear();
    note_.clear();
    try {
        delivery::LogTail tail = delivery::ReadLogTail(logPath, kShownLogBytes);
        lines_ = std::move(tail.Lines);
        if (tail.Cut) lines_.Insert(0, base::W("Показаны последние записи; более ранние — в файле maillog.txt."));
        if (lines_.Empty()) note_ = base::W("Журнал пуст: ни одной попытки отправки ещё не было.");
    } catch (const std::exception& error) {
        note_ = base::W("Журнал не прочитан: ") + error.what();
    }
}
