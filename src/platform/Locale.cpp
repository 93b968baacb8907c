/*
 * Turns a POSIX locale name into language numbers, a code page and date and time forms, and a code
 * page into its charset name. LocaleFromName splits the name, finds the language's row in a fixed
 * table and copies it over the defaults of LocaleInfo, then adjusts the result for Chinese
 * territories and British English. A name without a row is no error and leaves the defaults.
 */
#include "platform/Locale.h"

#include <cstring>

#include "base/TextUtil.h"

namespace platform {

namespace {

// One language's defaults, found by Iso, which must be in lower case. Language cannot serve as the
// key, since Serbian and Croatian share a number and three rows are Norwegian.
struct LanguageRow {
    const char* Iso;
    int Language;
    int CodePage;
    const char* ShortDate;
    char DateSep;
    const char* LongTime;
};

// Code pages and date forms of the languages the program may meet.
const LanguageRow kLanguages[] = {
    {"ru", lang::Russian, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"uk", lang::Ukrainian, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"be", lang::Belarusian, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"bg", lang::Bulgarian, 1251, "d.m.yyyy", '.', "h:nn:ss"},
    {"sr", lang::Serbian, 1251, "d.m.yyyy", '.', "h:nn:ss"},
    {"mk", lang::Macedonian, 1251, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"kk", lang::Kazakh, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"ky", lang::Kyrgyz, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"tt", lang::Tatar, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"mn", lang::Mongolian, 1251, "yyyy.mm.dd", '.', "h:nn:ss"},
    {"uz", lang::Uzbek, 1251, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"en", lang::English, 1251, "M/d/yyyy", '/', "h:nn:ss AMPM"},
    {"de", lang::German, 1252, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"fr", lang::French, 1252, "dd/mm/yyyy", '/', "hh:nn:ss"},
    {"es", lang::Spanish, 1252, "dd/mm/yyyy", '/', "h:nn:ss"},
    {"it", lang::Italian, 1252, "dd/mm/yyyy", '/', "h.nn.ss"},
    {"pt", lang::Portuguese, 1252, "dd/mm/yyyy", '/', "hh:nn:ss"},
    {"nl", lang::Dutch, 1252, "d-m-yyyy", '-', "h:nn:ss"},
    {"da", lang::Danish, 1252, "dd-mm-yyyy", '-', "hh:nn:ss"},
    {"sv", lang::Swedish, 1252, "yyyy-mm-dd", '-', "hh:nn:ss"},
    {"nb", lang::Norwegian, 1252, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"nn", lang::Norwegian, 1252, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"no", lang::Norwegian, 1252, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"fi", lang::Finnish, 1252, "d.m.yyyy", '.', "h:nn:ss"},
    {"is", lang::Icelandic, 1252, "d.m.yyyy", '.', "hh:nn:ss"},
    {"ca", lang::Catalan, 1252, "dd/mm/yyyy", '/', "h:nn:ss"},
    {"eu", lang::Basque, 1252, "yyyy/mm/dd", '/', "h:nn:ss"},
    {"gl", lang::Galician, 1252, "dd/mm/yyyy", '/', "h:nn:ss"},
    {"af", lang::Afrikaans, 1252, "yyyy/mm/dd", '/', "hh:nn:ss"},
    {"id", lang::Indonesian, 1252, "dd/mm/yyyy", '/', "h:nn:ss"},
    {"ms", lang::Malay, 1252, "dd/mm/yyyy", '/', "h:nn:ss"},
    {"cs", lang::Czech, 1250, "d.m.yyyy", '.', "h:nn:ss"},
    {"pl", lang::Polish, 1250, "yyyy-mm-dd", '-', "hh:nn:ss"},
    {"hu", lang::Hungarian, 1250, "yyyy.mm.dd", '.', "h:nn:ss"},
    {"sk", lang::Slovak, 1250, "d.m.yyyy", '.', "h:nn:ss"},
    {"sl", lang::Slovenian, 1250, "d.m.yyyy", '.', "h:nn:ss"},
    {"ro", lang::Romanian, 1250, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"hr", lang::Croatian, 1250, "d.m.yyyy", '.', "h:nn:ss"},
    {"sq", lang::Albanian, 1250, "yyyy-mm-dd", '-', "h:nn:ss"},
    {"el", lang::Greek, 1253, "d/m/yyyy", '/', "h:nn:ss AMPM"},
    {"tr", lang::Turkish, 1254, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"az", lang::Azerbaijani, 1254, "dd.mm.yyyy", '.', "h:nn:ss"},
    {"he", lang::Hebrew, 1255, "dd/mm/yyyy", '/', "hh:nn:ss"},
    {"ar", lang::Arabic, 1256, "dd/mm/yyyy", '/', "hh:nn:ss"},
    {"fa", lang::Persian, 1256, "dd/mm/yyyy", '/', "hh:nn:ss"},
    {"et", lang::Estonian, 1257, "d.mm.yyyy", '.', "h:nn:ss"},
    {"lv", lang::Latvian, 1257, "dd.mm.yyyy", '.', "hh:nn:ss"},
    {"lt", lang::Lithuanian, 1257, "yyyy-mm-dd", '-', "hh:nn:ss"},
    {"vi", lang::Vietnamese, 1258, "dd/mm/yyyy", '/', "hh:nn:ss"},
    {"th", lang::Thai, 874, "d/m/yyyy", '/', "h:nn:ss"},
    {"ja", lang::Japanese, 932, "yyyy/mm/dd", '/', "h:nn:ss"},
    {"ko", lang::Korean, 949, "yyyy-mm-dd", '-', "h:nn:ss"},
    {"zh", lang::Chinese, 936, "yyyy/m/d", '/', "h:nn:ss"},
};

// Expects the territory in upper case, as LocaleFromName passes it; an empty or other territory
// counts as simplified.
int ChineseSubLanguage(const std::string& territory) {
    if (territory == "TW") return sublang::ChineseTraditional;
    if (territory == "HK" || territory == "MO") return sublang::ChineseHongKong;
    if (territory == "SG") return sublang::ChineseSingapore;
    return sublang::ChineseSimplified;
}

}  // namespace

LocaleInfo LocaleFromName(const std::string& name) {
    LocaleInfo info;  // English, 1251
    // language[_territory][.codeset][@modifier]
    const std::size_t end = name.find_first_of("_.@");
    // Without a separator end is npos and the whole name is the language. The codeset is dropped,
    // so "ru_RU.UTF-8" still gives code page 1251 from the table.
    const std::string iso = base::LowerCase(name.substr(0, end));
    std::string territory;
    if (end != std::string::npos && name[end] == '_') {
        const std::size_t tEnd = name.find_first_of(".@", end + 1);
        // For "zh_TW.UTF-8" end is 2 and tEnd is 5, so two bytes from index 3 give "TW". Without a
        // codeset or modifier the territory runs to the end of the name.
        territory = base::UpperCase(name.substr(end + 1, tEnd == std::string::npos ? std::string::npos : tEnd - end - 1));
    }
    for (const LanguageRow& row : kLanguages) {
        if (iso != row.Iso) continue;
        info.PrimaryLanguage = row.Language;
        info.SubLanguage = 1;
        info.CodePage = row.CodePage;
        info.ShortDateFormat = row.ShortDate;
        info.DateSeparator = row.DateSep;
        info.LongTimeFormat = row.LongTime;
        // The table has no column for the time separator, so it is read off the format: "h.nn.ss"
        // gives '.', "h:nn:ss" gives ':'. A new row with another separator would need a change
        // here.
        info.TimeSeparator = std::strchr(row.LongTime, '.') != nullptr ? '.' : ':';
        if (row.Language == lang::Chinese) {
            info.SubLanguage = ChineseSubLanguage(territory);
            // Taiwan, Hong Kong and Macau write traditional characters and take code page 950 in
            // place of the row's 936.
            if (info.SubLanguage != sublang::ChineseSimplified && info.SubLanguage != sublang::ChineseSingapore) {
                info.CodePage = 950;
            }
        }
        // Must follow the copying of the row, which would otherwise overwrite these forms. The
        // separators '/' and ':' from the row fit them too, and the code page stays 1251.
        if (row.Language == lang::English && territory == "GB") {
            info.ShortDateFormat = "dd/mm/yyyy";
            info.LongTimeFormat = "hh:nn:ss";
        }
        break;
    }
    // "C", "POSIX", an empty name and an unlisted language match no row and come out here as the
    // defaults set in LocaleInfo.
    return info;
}

// Has a case for each code page that LocaleFromName can set, 950 included; a table row with a new
// code page needs one here too, or its charset name comes back empty.
std::string CharsetNameOfCodePage(int codePage) {
    switch (codePage) {
        case 874: return "windows-874";
        case 932: return "Shift_JIS";
        case 936: return "GB2312";
        case 949: return "EUC-KR";
        case 950: return "Big5";
        case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
            return "windows-" + std::to_string(codePage);
        default: return std::string();
    }
}

}  // namespace platform
