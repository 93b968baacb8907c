#include "platform/Locale.h"

#include <gtest/gtest.h>

TEST(Locale, LanguageAndCodePageFromTheLocaleName) {
    struct Case {
        const char* name;
        int language;
        int codePage;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", platform::lang::Russian, 1251}, {"uk_UA", platform::lang::Ukrainian, 1251},
        {"be_BY.UTF-8", platform::lang::Belarusian, 1251}, {"bg_BG", platform::lang::Bulgarian, 1251},
        {"sr_RS@latin", platform::lang::Serbian, 1251}, {"kk_KZ", platform::lang::Kazakh, 1251},
        {"mk_MK", platform::lang::Macedonian, 1251}, {"C", platform::lang::English, 1252},
        {"POSIX", platform::lang::English, 1252}, {"", platform::lang::English, 1252},
        {"de_DE.UTF-8", platform::lang::German, 1252}, {"pl_PL", platform::lang::Polish, 1250},
        {"el_GR", platform::lang::Greek, 1253}, {"ja_JP.UTF-8", platform::lang::Japanese, 932},
        {"zh_CN", platform::lang::Chinese, 936}, {"zh_TW", platform::lang::Chinese, 950},
    };
    for (const Case& c : cases) {
        const platform::LocaleInfo info = platform::LocaleFromName(c.name);
        EXPECT_EQ(info.PrimaryLanguage, c.language) << c.name;
        EXPECT_EQ(info.CodePage, c.codePage) << c.name;
    }
    EXPECT_EQ(platform::LocaleFromName("ru_RU.UTF-8").ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(platform::CharsetNameOfCodePage(1251), "windows-1251");
}
