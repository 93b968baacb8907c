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

// Each malformed sequence is one "?", and what follows it is read as usual.
TEST(CodePage1251, MalformedUtf8ReadsAsQuestionMark) {
    struct Case {
        const char* utf8;
        const char* cp1251;
    };
    const Case cases[] = {
        {"a\xC0\xAF" "b", "a?b"},                 // overlong "/"
        {"\xC0\x80", "?"},                        // overlong NUL
        {"\xC0\xAE\xC0\xAE", "??"},               // overlong ".."
        {"\xE0\x80\xAF", "?"},                    // three-byte overlong "/"
        {"\xF0\x80\x80\xAF", "?"},                // four-byte overlong "/"
        {"\xE0\x9F\xBF", "?"},                    // three-byte overlong U+07FF
        {"\xED\xA0\x80", "?"},                    // high surrogate
        {"\xED\xBF\xBF", "?"},                    // low surrogate
        {"\xF4\x90\x80\x80", "?"},                // past U+10FFFF
        {"\xF7\xBF\xBF\xBF", "?"},
        {"\xC2\xA0", "\xA0"},                     // the shortest two-byte form still counts
        {"\xE2\x84\x96", "\xB9"},                 // "№"
    };
    for (const Case& c : cases) EXPECT_EQ(base::Utf8ToCp1251(c.utf8), c.cp1251) << base::Cp1251ToUtf8(c.cp1251);
}
