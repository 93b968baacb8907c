#pragma once
// A numbered server reply: its code, the code as written, and the text of each line.
#include <string>

#include "base/StringList.h"

class TIdRFCReply {
public:
    TIdRFCReply() = default;

    int NumericCode() const noexcept { return numericCode_; }
    // A code above 0 also becomes the text code.
    void SetNumericCode(int code);
    const std::string& TextCode() const noexcept { return textCode_; }
    // A non-empty text also sets the numeric code (0 when it is not a decimal number).
    void SetTextCode(const std::string& code);
    const base::TStringList& Text() const noexcept { return text_; }
    void SetText(const base::TStringList& lines) { text_.Assign(lines); }

    void ClearReply();
    // The lines of one reply as read: the code from the first line, each line's text from its 5th byte.
    void ParseLines(const base::TStringList& lines);

private:
    int numericCode_ = 0;
    std::string textCode_;
    base::TStringList text_;
};
