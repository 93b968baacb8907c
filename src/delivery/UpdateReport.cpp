#include "delivery/UpdateReport.h"

#include "base/CodePage1251.h"
#include "base/Stream.h"
#include "base/StringList.h"
#include "base/TextUtil.h"
#include "platform/Files.h"

namespace delivery {

namespace {

std::string ReadWholeFile(const std::string& path) {
    platform::TFileStream stream(path);
    std::string bytes;
    char buffer[8192];
    for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

enum class LineKind { Blank, Correct, Heading, Further };

// The marker is the fifth byte from the end. A line too short for one says nothing when it is
// blank and counts as a further line otherwise, so a stray short line still raises the warning.
LineKind KindOf(const std::string& line) {
    if (line.size() < 5) return base::Trim(line).empty() ? LineKind::Blank : LineKind::Further;
    switch (line[line.size() - 5]) {
        case '=': return LineKind::Correct;
        case '#': return LineKind::Heading;
        default: return LineKind::Further;
    }
}

}  // namespace

void LoadUpdateReport(const std::string& Path, ReportMemo& Memo) {
    Memo.Clear();
    const std::string text = ReadWholeFile(Path);
    base::TStringList lines;
    lines.SetText(text);

    std::string current;
    for (const std::string& line : lines) {
        const LineKind kind = KindOf(line);
        if (kind == LineKind::Correct || kind == LineKind::Blank) continue;
        if (kind == LineKind::Heading) current = line;
        const std::size_t comma = current.find(',');
        if (comma != std::string::npos) current.erase(comma);
        Memo.Add(base::W("Банк ") + current + base::W(" обновился некорректно "));
    }

    if (Memo.Modified()) {
        Memo.SetText(text);
        Memo.Insert(0, base::W("Пополнение прошло неровно вот текст LAST_RAC.TXT"));
    } else {
        Memo.Add(base::W("Пополнение прошло успешно "));
    }
}

}  // namespace delivery
