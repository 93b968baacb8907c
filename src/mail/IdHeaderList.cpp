/*
 * Keeps header fields as plain text lines and parses them anew on each lookup. A line opening with
 * a blank or tab belongs to the field above it, so reads can join such lines and a folding write
 * replaces them. PutValue finds the field, has FoldText cut the new text and stores the pieces;
 * FoldText relies on WrapAtBreaks to choose the cuts. List indexes count from 0, but text
 * positions count from 1.
 */
#include "mail/IdHeaderList.h"

#include <cstddef>

#include "base/TextUtil.h"

namespace {

bool IsContinuation(const std::string& line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The separator as it ends a name: ": " gives ":".
std::string NameEnd(std::string_view separator) {
    // Dropping the trailing blanks lets "Subject:Hi" be read as well as "Subject: Hi".
    std::size_t n = separator.size();
    while (n > 0 && separator[n - 1] == ' ') --n;
    return std::string(separator.substr(0, n));
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    // at must not exceed text.size(), or the unsigned subtraction would wrap; WrapAtBreaks passes
    // p - 1 with p <= n.
    return text.size() - at >= prefix.size() && base::SameText(text.substr(at, prefix.size()), prefix);
}

// The length of the line break already standing at text[at], or 0.
std::size_t ExistingBreakAt(std::string_view text, std::size_t at, std::string_view breakText) {
    if (StartsWithNoCase(text, at, breakText)) return breakText.size();
    // back() needs a non-empty breakText, which WrapAtBreaks tests first. For "\r\n " this also
    // accepts "\r\n\t".
    if (breakText.back() == ' ') {
        std::string tabbed(breakText);
        tabbed.back() = '\t';
        if (StartsWithNoCase(text, at, tabbed)) return tabbed.size();
    }
    return 0;
}

// The bytes at 1-based positions from to `to`, both included; empty when the range is.
std::string_view Range(std::string_view text, std::size_t from, std::size_t to) {
    if (from < 1 || to < from || from > text.size()) return {};
    return text.substr(from - 1, to - from + 1);
}

}  // namespace

std::string TIdHeaderList::NameAtLine(int index) const {
    const std::string& line = (*this)[index];
    const std::string end = NameEnd(NameSeparator);
    const int at = base::Pos(end, line);
    if (at == 0) return {};
    std::string name = line.substr(0, static_cast<std::size_t>(at - 1));
    return CaseSensitiveNames ? name : base::UpperCase(name);
}

int TIdHeaderList::FindName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        if (base::SameText(NameAtLine(i), name)) return i;
    }
    return -1;
}

std::string TIdHeaderList::ValueAtLine(int index) const {
    if (index < 0 || index >= Count()) return {};
    const std::string& line = (*this)[index];
    const std::string end = NameEnd(NameSeparator);
    const int at = base::Pos(end, line);
    // A line without a separator, such as a continuation line, has its value after its first byte.
    const long long start = at == 0 ? 2 : at + static_cast<long long>(end.size());
    // For "Subject: Hi" at is 8 and end is ":", so the copy starts at 9 and the final Trim removes
    // the blank.
    std::string value = base::Copy(line, start, static_cast<long long>(line.size()));
    if (JoinContinuations) {
        for (int i = index + 1; i < Count() && IsContinuation((*this)[i]); ++i) {
            value = base::Trim(value) + " " + base::Trim((*this)[i]);
        }
    }
    return base::Trim(value);
}

void TIdHeaderList::RemoveContinuations(int index) {
    if (index < 0) return;  // no line, so nothing continues it
    while (index + 1 < Count() && IsContinuation((*this)[index + 1])) Delete(index + 1);
}

void TIdHeaderList::PutValue(std::string_view name, std::string_view value) {
    int index = FindName(name);
    if (value.empty()) {
        if (index == -1) return;
        // Continuations go first: once the field is deleted they would attach to the field above.
        if (FoldOnSet) RemoveContinuations(index);
        Delete(index);
        return;
    }
    std::string line = std::string(name) + NameSeparator + std::string(value);
    // An empty line reserves the place, so new and existing fields share the code below.
    if (index == -1) index = Add(std::string());
    if (!FoldOnSet) {
        Put(index, std::move(line));
        return;
    }
    RemoveContinuations(index);
    const TIdHeaderList folded = FoldText(line);
    if (folded.Empty()) {
        Delete(index);  // nothing printable to set
        return;
    }
    Put(index, folded[folded.Count() - 1]);
    // Working backwards at one index restores the order: for A, B, C the Put stores C, then B and
    // A are inserted above it.
    for (int i = folded.Count() - 2; i >= 0; --i) Insert(index, folded[i]);
}

TIdHeaderList TIdHeaderList::FoldText(std::string_view text) const {
    // Any line end cuts, so that no CR or LF is left inside a line.
    base::TStringList pieces;
    pieces.SetText(WrapAtBreaks(text, "\r\n ", "\t ,", FoldColumn));
    TIdHeaderList lines;
    for (const std::string& raw : pieces) {
        std::string piece = base::TrimRight(raw);
        if (piece.empty()) continue;
        // A piece cut at a bare line end has no leading blank yet; "a\nb" becomes "a" and " b".
        if (lines.Count() > 0 && !IsContinuation(piece)) piece.insert(0, 1, ' ');
        lines.Add(std::move(piece));
    }
    return lines;
}

// Scans with p as the next byte, c as the column reached, s as the start of the current output
// line and b as the latest place to cut. Each cut copies s to b and moves s to b + 1, so no input
// byte is lost or doubled.
std::string TIdHeaderList::WrapAtBreaks(std::string_view text, std::string_view breakText,
                                        std::string_view breakChars, int limit) {
    const std::size_t n = text.size();
    auto isBreakChar = [&](char ch) { return breakChars.find(ch) != std::string_view::npos; };
    std::size_t p = 1;  // positions count from 1
    long long c = 1;
    std::size_t s = 1;
    std::size_t b = 0;
    bool inQuotes = false;
    bool existingBreak = false;
    std::string result;
    // Every byte is one column: the system's code page has no double-byte characters.
    while (p <= n) {
        const char looked = text[p - 1];
        if (!breakText.empty() && looked == breakText[0]) {
            if (!inQuotes) {
                const std::size_t length = ExistingBreakAt(text, p - 1, breakText);
                if (length > 0) {
                    existingBreak = true;
                    // Leaves p on the last byte of the break, so that the break is copied with the
                    // line it ends.
                    p += length - 1;
                    b = p;
                }
            }
        } else if (isBreakChar(looked)) {
            if (!inQuotes) b = p;
        } else if (looked == '"') {
            inQuotes = !inQuotes;
        }
        ++p;
        ++c;
        // No cut is made here even past limit, so an unclosed quote keeps the rest of the text in
        // one piece.
        if (inQuotes) continue;
        // b <= s means no usable cut since the line began, so a long word runs past limit until
        // the next break character.
        if (!existingBreak && (c <= limit || b <= s)) continue;

        // Bytes read after the cut count towards the next line: "Subject: aa bb" with limit 10 is
        // cut at b = 9 when p = 11, giving c = 2.
        c = static_cast<long long>(p) - static_cast<long long>(b);
        result += Range(text, s, b);
        if (looked != '"') {
            while (p <= n && (isBreakChar(text[p - 1]) || text[p - 1] == '\r' || text[p - 1] == '\n')) ++p;
        }
        if (!existingBreak && p < n) result += breakText;
        ++b;
        s = b;
        existingBreak = false;
    }
    result += Range(text, s, n);
    return result;
}
