#pragma once
// Header lines "Name: value" with folding of long values into continuation lines.
#include <string>
#include <string_view>

#include "base/StringList.h"

class TIdHeaderList : public base::TStringList {
public:
    TIdHeaderList() = default;

    // Written between name and value; the part before its trailing blanks ends a line's name.
    std::string NameSeparator = ": ";
    // When false a line's name is given in capital letters (a to z only).
    bool CaseSensitiveNames = false;
    // Reading a value joins the continuation lines that follow it.
    bool JoinContinuations = true;
    // Setting a value folds the line at FoldColumn.
    bool FoldOnSet = true;
    int FoldColumn = 78;

    // The line's text before the first separator (empty without one); continuation lines have names too.
    std::string NameAtLine(int index) const;
    // Index of the first line whose name equals name, letter case ignored; -1 when none does.
    int FindName(std::string_view name) const;
    // The trimmed value of the line with its continuations joined by one blank; empty for a bad index.
    std::string ValueAtLine(int index) const;
    std::string ValueOf(std::string_view name) const { return ValueAtLine(FindName(name)); }
    // Sets (in place, or appended when new) or, with an empty value, removes a header.
    void PutValue(std::string_view name, std::string_view value);
    // Deletes the lines beginning with a blank or tab right after the line at index.
    void RemoveContinuations(int index);

    // The lines that text folds into at FoldColumn. Every line after the first is a continuation
    // line and none is empty, so a value can neither end the header block nor start a new field.
    TIdHeaderList FoldText(std::string_view text) const;

    // Inserts breakText after the last of breakChars before column limit, outside double quotes.
    // An existing breakText (or one with a tab for its final blank) ends a line as it stands.
    // No break is made where fewer than two bytes would follow it.
    static std::string WrapAtBreaks(std::string_view text, std::string_view breakText,
                                    std::string_view breakChars, int limit);
};
