#pragma once
// The user's locale as the program needs it: language, single-byte code page, date and time forms.
#include <string>

namespace platform {

// Primary language identifiers as the system numbers them.
namespace lang {
constexpr int Neutral = 0x00, Arabic = 0x01, Bulgarian = 0x02, Catalan = 0x03, Chinese = 0x04, Czech = 0x05,
              Danish = 0x06, German = 0x07, Greek = 0x08, English = 0x09, Spanish = 0x0a, Finnish = 0x0b,
              French = 0x0c, Hebrew = 0x0d, Hungarian = 0x0e, Icelandic = 0x0f, Italian = 0x10, Japanese = 0x11,
              Korean = 0x12, Dutch = 0x13, Norwegian = 0x14, Polish = 0x15, Portuguese = 0x16, Romanian = 0x18,
              Russian = 0x19, Serbian = 0x1a, Croatian = 0x1a, Slovak = 0x1b, Albanian = 0x1c, Swedish = 0x1d,
              Thai = 0x1e, Turkish = 0x1f, Indonesian = 0x21, Ukrainian = 0x22, Belarusian = 0x23,
              Slovenian = 0x24, Estonian = 0x25, Latvian = 0x26, Lithuanian = 0x27, Persian = 0x29,
              Vietnamese = 0x2a, Azerbaijani = 0x2c, Basque = 0x2d, Macedonian = 0x2f, Afrikaans = 0x36,
              Malay = 0x3e, Kazakh = 0x3f, Kyrgyz = 0x40, Uzbek = 0x43, Tatar = 0x44, Mongolian = 0x50,
              Galician = 0x56;
}  // namespace lang

// Chinese sub-languages.
namespace sublang {
constexpr int ChineseTraditional = 0x01, ChineseSimplified = 0x02, ChineseHongKong = 0x03,
              ChineseSingapore = 0x04;
}  // namespace sublang

struct LocaleInfo {
    int PrimaryLanguage = lang::English;
    int SubLanguage = 1;
    // The code page of the program's text (for East Asia a double-byte one): the language's own
    // single-byte code page, and Windows-1251 for English and a locale without a language, since the
    // program's users and texts are Russian and Latin text is the same in both.
    int CodePage = 1251;
    // Forms in the letters d, m, y (date) and h, n, s, AMPM (time), e.g. "dd.mm.yyyy", "h:nn:ss".
    std::string ShortDateFormat = "M/d/yyyy";
    char DateSeparator = '/';
    std::string LongTimeFormat = "h:nn:ss AMPM";
    char TimeSeparator = ':';
};

// The locale from LC_ALL, LC_CTYPE and LANG, in that order; none, "C" or "POSIX" is English, 1251.
LocaleInfo LocaleFromEnvironment();
// The locale named by a POSIX locale name such as "ru_RU.UTF-8".
LocaleInfo LocaleFromName(const std::string& name);
// The IANA charset name of a code page ("windows-1251"); empty when unknown.
std::string CharsetNameOfCodePage(int codePage);

}  // namespace platform
