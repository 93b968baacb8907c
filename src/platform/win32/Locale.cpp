/*
 * Collects the user's language, code page and date and time forms from Windows, with the forms
 * translated into the program's own letters. An item Windows does not give leaves the default of
 * LocaleInfo in place.
 */
#include "platform/Locale.h"

#include <windows.h>

#include "platform/win32/LocaleForms.h"

namespace platform {

namespace {

std::string LocaleText(LCTYPE item) {
    char buffer[256] = {};
    const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buffer, sizeof buffer);
    // The count includes the closing null, so the text is taken up to the null instead.
    return n > 0 ? std::string(buffer) : std::string();
}

}  // namespace

LocaleInfo SystemLocale() {
    LocaleInfo info;
    const LANGID language = LANGIDFROMLCID(GetUserDefaultLCID());
    info.PrimaryLanguage = PRIMARYLANGID(language);
    info.SubLanguage = SUBLANGID(language);
    info.CodePage = static_cast<int>(GetACP());
    const std::string date = LocaleText(LOCALE_SSHORTDATE), time = LocaleText(LOCALE_STIMEFORMAT);
    const std::string dateSeparator = LocaleText(LOCALE_SDATE), timeSeparator = LocaleText(LOCALE_STIME);
    if (!date.empty()) info.ShortDateFormat = ShortDateFormOf(date);
    if (!time.empty()) info.LongTimeFormat = LongTimeFormOf(time);
    // The program holds one character, so a separator of ". " becomes ".".
    if (!dateSeparator.empty()) info.DateSeparator = dateSeparator[0];
    if (!timeSeparator.empty()) info.TimeSeparator = timeSeparator[0];
    return info;
}

}  // namespace platform
