/*
 * Checks conversion between UTF-8 and Windows-1251, where each character that has no counterpart
 * becomes one question mark.
 */
#include "base/CodePage1251.h"

#include <gtest/gtest.h>

TEST(CodePage1251, ConvertsBothWays) {
    EXPECT_EQ(base::W("Отправить"), "\xCE\xF2\xEF\xF0\xE0\xE2\xE8\xF2\xFC");
    EXPECT_EQ(base::W("Ёё№ abc"), "\xA8\xB8\xB9 abc");
    EXPECT_EQ(base::Cp1251ToUtf8("\xCE\xF2 \xB9"), "От №");
    EXPECT_EQ(base::W("日本"), "??");
    EXPECT_EQ(base::Utf8ToCp1251("\xC3"), "?");  // a cut sequence
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) {
        // 0x98 is the one byte Windows-1251 leaves unassigned.
        if (b != 0x98) all += static_cast<char>(b);
    }
    EXPECT_EQ(base::Utf8ToCp1251(base::Cp1251ToUtf8(all)), all);
}
