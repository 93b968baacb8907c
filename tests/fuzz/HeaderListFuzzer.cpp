// Header lists as read from outside and as the header writer fills them: any lines can be searched
// and read, and a value set at any fold width comes back as the lines of one field that read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "base/TextUtil.h"
#include "fuzz/FuzzSupport.h"
#include "mail/IdHeaderList.h"

namespace {

// What folding may change: the blanks and control bytes, which it adds, trims and joins.
std::string Visible(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x20) out += c;
    return out;
}

bool IsContinuation(const std::string& line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

void CheckFolded(const TIdHeaderList& list, int at, std::size_t count, const std::string& field) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& line = list[at + static_cast<int>(i)];
        fuzz::Check(!line.empty(), "no folded line is empty", field);
        fuzz::Check(line.find("\r\n") == std::string::npos, "no folded line holds CR LF", line);
        if (i > 0) {
            fuzz::Check(IsContinuation(line), "every folded line after the first continues the field", field);
            fuzz::Check(!base::Trim(line).empty(), "no continuation line is blank", field);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    TIdHeaderList list;
    list.FoldColumn = data.ConsumeIntegralInRange(0, 100);
    list.CaseSensitiveNames = data.ConsumeBool();
    list.JoinContinuations = data.ConsumeBool();
    const int lines = data.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < lines; ++i) list.Add(data.ConsumeRandomLengthString(120));

    // Reading lines as they came: nothing may go out of bounds.
    for (int i = -1; i <= list.Count(); ++i) {
        (void)list.ValueAtLine(i);
        if (i >= 0 && i < list.Count()) (void)list.NameAtLine(i);
    }
    const std::string probe = data.ConsumeRandomLengthString(12);
    (void)list.ValueOf(probe);
    if (list.Count() > 0 && data.ConsumeBool()) list.RemoveContinuations(data.ConsumeIntegralInRange(-1, list.Count()));

    const std::string wrapText = data.ConsumeRandomLengthString(200);
    (void)TIdHeaderList::WrapAtBreaks(wrapText, data.ConsumeRandomLengthString(4), data.ConsumeRandomLengthString(4),
                                      data.ConsumeIntegralInRange(-1, 100));

    // A field set through PutValue: names as the writer uses them, values of any bytes but CR and LF,
    // and the CR LF tab that joins two encoded words.
    static const char* const kNames[] = {"Subject", "From", "To", "X-Library", "subject", "Content-Type"};
    const std::string name = kNames[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
    std::string value = data.ConsumeRandomLengthString(400);
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    for (std::size_t at = value.find('\x01'); at != std::string::npos; at = value.find('\x01', at + 3))
        value.replace(at, 1, "\r\n\t");
    if (base::Trim(value).empty()) return 0;

    list.JoinContinuations = true;
    list.FoldOnSet = true;
    list.CaseSensitiveNames = false;
    list.PutValue(name, value);
    const int at = list.FindName(name);
    fuzz::Check(at >= 0, "a field that was set is found");
    std::size_t count = 1;
    while (at + static_cast<int>(count) < list.Count() && IsContinuation(list[at + static_cast<int>(count)])) ++count;
    const std::string field = name + ": " + value;
    if (list.FoldColumn > 0) CheckFolded(list, at, count, field);
    if (list.FoldColumn >= 2 && lines == 0) {
        fuzz::Check(Visible(list.ValueAtLine(at)) == Visible(value), "the folded value reads back", field);
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) joined += list[at + static_cast<int>(i)];
        fuzz::Check(Visible(joined) == Visible(field), "folding keeps every visible byte in its order", field);
    }

    // Setting the empty value removes the field with its continuations.
    list.PutValue(name, "");
    if (lines == 0) fuzz::Check(list.Count() == 0, "an empty value removes the field and its folds");
    return 0;
}
