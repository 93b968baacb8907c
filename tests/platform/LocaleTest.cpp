/*
 * Checks how a locale name is turned into a primary language, a working code page and a date
 * format. A table of names goes through LocaleFromName one by one, and a last pair of checks
 * covers the Russian date format and the charset name of page 1251.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

TEST(Locale, LanguageAndCodePageFromTheLocaleName) {
    struct Case {
        const char* name;
        int language;
        int codePage;
    };
    // Names come with and without a charset or modifier, and neither changes the result: the UTF-8
    // suffix doesn't select a UTF-8 code page, and sr_RS@latin still gets 1251. The territory can
    // matter, though: zh_CN and zh_TW share a language but get 936 and 950.
    const Case cases[] = {
        {"ru_RU.UTF-8", platform::lang::Russian, 1251}, {"uk_UA", platform::lang::Ukrainian, 1251},
        {"be_BY.UTF-8", platform::lang::Belarusian, 1251}, {"bg_BG", platform::lang::Bulgarian, 1251},
        {"sr_RS@latin", platform::lang::Serbian, 1251}, {"kk_KZ", platform::lang::Kazakh, 1251},
        {"mk_MK", platform::lang::Macedonian, 1251},
        // No language of its own, or English: the program's Russian texts and Latin text both fit 1251.
        {"C", platform::lang::English, 1251}, {"POSIX", platform::lang::English, 1251},
        {"", platform::lang::English, 1251}, {"C.UTF-8", platform::lang::English, 1251},
        {"en_US.UTF-8", platform::lang::English, 1251}, {"en_GB", platform::lang::English, 1251},
        {"xx_YY", platform::lang::English, 1251},
        // A language with another single-byte code page works in that one.
        {"de_DE.UTF-8", platform::lang::German, 1252}, {"pl_PL", platform::lang::Polish, 1250},
        {"nl_NL.UTF-8", platform::lang::Dutch, 1252}, {"pt_BR", platform::lang::Portuguese, 1252},
        {"sv_SE", platform::lang::Swedish, 1252}, {"hr_HR", platform::lang::Croatian, 1250},
        {"tr_TR", platform::lang::Turkish, 1254},
        {"el_GR", platform::lang::Greek, 1253}, {"ja_JP.UTF-8", platform::lang::Japanese, 932},
        {"zh_CN", platform::lang::Chinese, 936}, {"zh_TW", platform::lang::Chinese, 950},
    };
    for (const Case& c : cases) {
        const platform::LocaleInfo info = platform::LocaleFromName(c.name);
        // The name is added to the message because all rows share these two lines.
        EXPECT_EQ(info.PrimaryLanguage, c.language) << c.name;
        EXPECT_EQ(info.CodePage, c.codePage) << c.name;
    }
    EXPECT_EQ(platform::LocaleFromName("ru_RU.UTF-8").ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(platform::CharsetNameOfCodePage(1251), "windows-1251");
}
