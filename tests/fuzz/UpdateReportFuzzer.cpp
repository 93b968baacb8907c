// The update report over any file: the letter is the success line alone, or the warning line over
// every line of the file unchanged and in order, and the warning comes exactly when some line does
// not report a correct update.
#include <string>

#include "base/CodePage1251.h"
#include "base/StringList.h"
#include "base/TextUtil.h"
#include "delivery/ReportMemoFake.h"
#include "delivery/UpdateReport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const std::string& path = fuzz::ScratchPath("report");
    fuzz::WriteFile(path, text);

    deliverytest::Memo memo;
    memo.Add("typed by the user");
    delivery::LoadUpdateReport(path, memo);

    base::TStringList lines;
    lines.SetText(text);
    bool correct = true;
    for (const std::string& line : lines) {
        if (line.size() < 5) correct = correct && base::Trim(line).empty();
        else correct = correct && line[line.size() - 5] == '=';
    }
    if (correct) {
        fuzz::Check(memo.lines.Count() == 1 && memo.lines[0] == base::W("Пополнение прошло успешно "),
                    "a report of correct updates gives the success line alone", text);
        return 0;
    }
    fuzz::Check(memo.lines.Count() == lines.Count() + 1, "the warning stands over every line of the file", text);
    fuzz::Check(memo.lines[0] == base::W("Пополнение прошло неровно вот текст LAST_RAC.TXT"), "the warning comes first", text);
    for (int i = 0; i < lines.Count(); ++i)
        fuzz::Check(memo.lines[i + 1] == lines[i], "the file's lines follow unchanged and in order", text);
    return 0;
}
