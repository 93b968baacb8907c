/*
 * Splits the raw lines of one reply into code and texts, keeping the numeric and the written code
 * in step.
 */
#include "transport/IdRFCReply.h"

#include <climits>

#include "base/TextUtil.h"

namespace {

// An optional sign and decimal digits, else 0.
int DecimalOrZero(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value itself cannot overflow: 2147483647 passes, 2147483648
        // gives 0.
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

void TIdRFCReply::SetNumericCode(int code) {
    numericCode_ = code;
    // A code of 0 or below leaves the earlier text code standing.
    if (code > 0) textCode_ = std::to_string(code);
}

void TIdRFCReply::SetTextCode(const std::string& code) {
    textCode_ = code;
    if (!code.empty()) numericCode_ = DecimalOrZero(code);
}

void TIdRFCReply::ClearReply() {
    numericCode_ = 0;
    textCode_.clear();
    text_.Clear();
}

void TIdRFCReply::ParseLines(const base::TStringList& lines) {
    ClearReply();
    if (lines.Empty()) return;
    // "250-first" gives "250-", cut to "250" below; "250 ok" gives "250 ", which Trim has already
    // shortened.
    std::string code = base::Trim(base::Copy(lines[0], 1, 4));
    if (code.size() == 4 && code[3] == '-') code.resize(3);
    SetTextCode(code);
    for (const std::string& line : lines) text_.Add(base::Copy(line, 5, INT_MAX));
}
