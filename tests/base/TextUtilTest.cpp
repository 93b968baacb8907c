#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include <array>

TEST(TextUtil, TrimCaseCopyAndPos) {
    EXPECT_EQ(base::Trim(" \t\r\nabc \x01"), "abc");
    EXPECT_EQ(base::Trim("\xC0 "), "\xC0");
    EXPECT_EQ(base::UpperCase("abc\xE0z"), "ABC\xE0Z");
    EXPECT_EQ(base::Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(base::Copy("abc", 3, 10), "c");
    EXPECT_EQ(base::Copy("abc", 4, 1), "");
    EXPECT_EQ(base::Copy("abc", 0, 2), "a");
    EXPECT_EQ(base::Pos("c", "abcabc"), 3);
    EXPECT_EQ(base::PosFrom("c", "abcabc", 4), 6);
    EXPECT_EQ(base::Pos("", "abc"), 0);
}

TEST(TextUtil, HexValueTakesEitherCaseAndRefusesTheBytesAroundTheRanges) {
    struct Case {
        char c;
        int value;
    };
    // The neighbours of each range catch an off-by-one; 0xE1 and 0xC1 are Cyrillic letters in 1251.
    const Case cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                          {'/', -1}, {':', -1}, {'`', -1}, {'g', -1}, {'@', -1}, {'G', -1},
                          {' ', -1}, {'\0', -1}, {'\xE1', -1}, {'\xC1', -1}};
    for (const Case& c : cases) EXPECT_EQ(base::HexValue(c.c), c.value) << static_cast<int>(c.c);
}

TEST(TextUtil, LowerHexWritesEachByteHighDigitFirstAndReadsBack) {
    const std::array<unsigned char, 6> bytes{0x00, 0x0F, 0x10, 0x9A, 0xF0, 0xFF};
    const std::string text = base::LowerHex(bytes);
    EXPECT_EQ(text, "000f109af0ff");
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(base::HexValue(text[2 * i]) * 16 + base::HexValue(text[2 * i + 1]), bytes[i]);
    EXPECT_EQ(base::LowerHex({}), "");
    EXPECT_EQ(base::LowerHexDigit(0x1C), 'c') << "only the low four bits";
}
