#include "platform/IniFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "base/TextUtil.h"
#include "platform/FileReplace.h"
#include "platform/Files.h"
#include "platform/SystemText.h"

namespace platform {
namespace {

// One line of the file with its own line end, so that untouched lines are written back as they were.
struct Line {
    std::string text;
    std::string end;
};

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A line ends at CR LF, LF or CR alone: a bare CR left by another editor must end its line for the
// writer as for the reader, or what is appended after it is glued to that line.
std::vector<Line> SplitLines(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t stop = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        std::size_t next = stop;
        if (stop < bytes.size()) next += bytes.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({bytes.substr(start, stop - start), bytes.substr(stop, next - stop)});
        start = next;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// The section name of a "[Name]" line.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string t = TrimBlanks(line);
    if (t.empty() || t[0] != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    return TrimBlanks(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

struct KeyLine {
    std::string key;
    std::string value;
};

std::optional<KeyLine> ParseKey(const std::string& line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return KeyLine{TrimBlanks(std::string_view(line).substr(0, eq)), TrimBlanks(std::string_view(line).substr(eq + 1))};
}

std::string Unquoted(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string CutToBuffer(std::string value) {
    if (value.size() > TIniFile::ValueBufferSize - 1) value.resize(TIniFile::ValueBufferSize - 1);
    return value;
}

// Where a section and a key stand in the lines: the section's header, the key's line, and the last
// line of the section that holds something.
struct Place {
    std::optional<std::size_t> header;
    std::optional<std::size_t> key;
    std::size_t lastFilled = 0;
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view ident) {
    Place place;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i].text)) {
            if (inside) break;  // the first matching section is the one
            inside = base::SameText(*name, section);
            if (inside) place.header = place.lastFilled = i;
            continue;
        }
        if (!inside) continue;
        if (!TrimBlanks(lines[i].text).empty()) place.lastFilled = i;
        if (!place.key) {
            if (auto kv = ParseKey(lines[i].text); kv && base::SameText(kv->key, ident)) place.key = i;
        }
    }
    return place;
}

std::string Join(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& l : lines) out += l.text + l.end;
    return out;
}

}  // namespace

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue) const {
    if (auto bytes = ReadWholeFile(ToSystemText(fileName_))) {
        const std::vector<Line> lines = SplitLines(*bytes);
        const Place place = Find(lines, TrimBlanks(section), TrimBlanks(ident));
        if (place.key) return CutToBuffer(Unquoted(ParseKey(lines[*place.key].text)->value));
    }
    return CutToBuffer(TrimBlanks(defaultValue));
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    const std::string sectionName = TrimBlanks(section);
    const std::string key = TrimBlanks(ident);
    const std::string failure = "Unable to write to " + fileName_;
    const std::string path = ToSystemText(fileName_);
    if (IsReadOnlyFile(path)) throw EIniFileException(failure);
    const std::optional<std::string> before = ReadWholeFile(path);
    // A file we cannot read would lose its other lines.
    if (!before && FileExists(fileName_)) throw EIniFileException(failure);

    std::vector<Line> lines = SplitLines(before.value_or(""));
    const std::string newEnd = "\r\n";
    const Place place = Find(lines, sectionName, key);
    if (place.key) {
        Line& line = lines[*place.key];
        line.text = ParseKey(line.text)->key + "=" + std::string(value);
    } else {
        std::size_t at = lines.size();
        std::vector<Line> added;
        if (place.header) {
            at = place.lastFilled + 1;
        } else {
            added.push_back({"[" + sectionName + "]", newEnd});
        }
        added.push_back({key + "=" + std::string(value), newEnd});
        if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = newEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    }
    if (!ReplaceFileContents(path, Join(lines)).Ok()) throw EIniFileException(failure);
}

}  // namespace platform
