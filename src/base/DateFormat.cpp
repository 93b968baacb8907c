#include "base/DateFormat.h"

#include <vector>

#include "base/Exception.h"
#include "base/TextUtil.h"

namespace base {

namespace {


// A number longer than width is not cut: Padded(7, 2) gives "07", Padded(123, 2) gives "123".
std::string Padded(int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

// The whole format is searched before any output, because the hour letters may stand before the
// marker that switches them to twelve hours.
bool HasAmPm(std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i)
        if (StartsText("ampm", format.substr(i)) || StartsText("am/pm", format.substr(i))) return true;
    return false;
}

std::size_t RunLength(std::string_view s, std::size_t at) {
    std::size_t end = at;
    while (end < s.size() && AsciiLower(s[end]) == AsciiLower(s[at])) ++end;
    return end - at;
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    const DateParts date = DecodeDate(value);
    const TimeParts time = DecodeTime(value);
    const bool twelveHour = HasAmPm(format);
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out.append(format.substr(i + 1, end - i - 1));
            i = end == format.size() ? end : end + 1;
            continue;
        }
        if (StartsText("ampm", format.substr(i))) {
            out += time.Hour < 12 ? "AM" : "PM";
            i += 4;
            continue;
        }
        if (StartsText("am/pm", format.substr(i))) {
            out += time.Hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        const std::size_t run = RunLength(format, i);
        switch (AsciiLower(c)) {
            case 'd': out += Padded(date.Day, run >= 2 ? 2 : 1); break;
            case 'm': out += Padded(date.Month, run >= 2 ? 2 : 1); break;
            case 'y': out += run <= 2 ? Padded(date.Year % 100, 2) : Padded(date.Year, 4); break;
            case 'h': {
                int hour = time.Hour;
                if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
                out += Padded(hour, run >= 2 ? 2 : 1);
                break;
            }
            case 'n': out += Padded(time.Minute, run >= 2 ? 2 : 1); break;
            case 's': out += Padded(time.Second, run >= 2 ? 2 : 1); break;
            case 'z': out += Padded(time.Millisecond, run >= 3 ? 3 : 1); break;
            case '/': out.append(run, settings.DateSeparator); break;
            case ':': out.append(run, settings.TimeSeparator); break;
            default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    std::string text = DateToStr(value, settings);
    const TimeParts time = DecodeTime(value);
    // The decoded time is already rounded to milliseconds, so a value less than half a millisecond
    // after midnight also counts as midnight.
    if (time.Hour != 0 || time.Minute != 0 || time.Second != 0 || time.Millisecond != 0) {
        text.push_back(' ');
        text.append(TimeToStr(value, settings));
    }
    return text;
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
    const auto invalid = [&] {
        std::string message(1, '\'');
        message.append(text);
        message.append("' is not a valid date");
        return EConvertError(message);
    };
    // The order of day, month and year as the short date format names them.
    std::string order;
    for (char c : settings.ShortDateFormat) {
        const char l = AsciiLower(c);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
    }
    if (order.size() != 3) throw invalid();

    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    std::vector<int> values;
    std::vector<std::size_t> widths;
    skipBlanks();
    while (values.size() < 3) {
        std::size_t start = i;
        while (i < text.size() && IsAsciiDigit(text[i]) && i - start < 4) ++i;
        if (i == start || (i < text.size() && IsAsciiDigit(text[i]))) throw invalid();
        values.push_back(std::stoi(std::string(text.substr(start, i - start))));
        widths.push_back(i - start);
        if (values.size() < 3) {
            if (i >= text.size() || text[i] != settings.DateSeparator) throw invalid();
            ++i;
        }
    }
    skipBlanks();
    if (i != text.size()) throw invalid();

    int day = 0, month = 0, year = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (order[k] == 'd') day = values[k];
        if (order[k] == 'm') month = values[k];
        if (order[k] == 'y') {
            year = values[k];
            if (widths[k] <= 2) year += year < 50 ? 2000 : 1900;
        }
    }
    if (!IsValidDate(year, month, day)) throw invalid();
    return EncodeDate(year, month, day);
}

bool IsShortDateText(std::string_view text, const TFormatSettings& settings) {
    try {
        // With "dd.mm.yyyy" the text "1.2.2024" parses but is written back as "01.02.2024", so the
        // answer is false.
        return DateToStr(StrToDate(text, settings), settings) == text;
    } catch (const EConvertError&) {
        return false;
    }
}

}  // namespace base
