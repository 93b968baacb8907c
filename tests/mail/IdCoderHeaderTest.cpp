/*
 * Checks how header text, addresses and address lists become mail header forms, mostly by
 * comparing exact strings from tables. The first test derives a label, an encoding letter and a
 * transfer from a locale; the later ones pass such values by hand to the encoding functions. Q1251
 * shortens the common call, and EncodedWords takes a long form apart so that the length of its
 * words and the folds between them can be checked separately. The tests share no state and need no
 * order.
 */
#include "mail/IdCoderHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "mail/IdEMailAddress.h"

namespace {

using base::W;

// With no specials given, only characters that need encoding in plain header text are escaped.
// Tests of address rules pass kAddressSpecials, which makes characters such as the full stop need
// it too.
std::string Q1251(std::string_view text, std::string_view specials = "") {
    return EncodeHeaderText(text, specials, 'Q', TTransfer::bit8, "windows-1251");
}

// The encoded words of a header form, each with its prefix and suffix.
std::vector<std::string> EncodedWords(const std::string& form) {
    std::vector<std::string> words;
    std::size_t p = 0;
    while ((p = form.find("=?", p)) != std::string::npos) {
        // Skips the label and the encoding letter to find where the encoded text starts. In
        // "=?x?q?=DF?=" the question marks at 3 and 5 are passed and the text starts at 6.
        const std::size_t text = form.find('?', form.find('?', p + 2) + 1) + 1;
        // The search has to start at the text: in "?q?=DF" the separator and the first escape
        // already look like the closing "?=".
        const std::size_t end = form.find("?=", text) + 2;
        words.push_back(form.substr(p, end - p));
        p = end;
    }
    return words;
}

// Each row gives a locale and the three values expected for it. Two Chinese rows share code page
// 936 but differ in label, so the sublanguage decides there and not the code page.
TEST(InitializeCharSet, LabelIsTheCodePageOfTheSystemExceptForEastAsia) {
    struct Case {
        int Language, SubLanguage, CodePage;
        const char* CharSet;
        char Encoding;
        TTransfer Transfer;
    };
    namespace lang = platform::lang;
    namespace sublang = platform::sublang;
    const Case cases[] = {
        {lang::Russian, 1, 1251, "windows-1251", 'Q', TTransfer::bit8},
        {lang::Ukrainian, 1, 1251, "windows-1251", 'Q', TTransfer::bit8},
        {lang::English, 1, 1252, "ISO-8859-1", 'Q', TTransfer::bit8},
        {lang::German, 1, 1252, "ISO-8859-1", 'Q', TTransfer::bit8},
        {lang::Czech, 1, 1250, "windows-1250", 'Q', TTransfer::bit8},
        {lang::Greek, 1, 1253, "windows-1253", 'Q', TTransfer::bit8},
        {lang::Thai, 1, 874, "windows-874", 'Q', TTransfer::bit8},
        {lang::Chinese, sublang::ChineseSimplified, 936, "GB2312", 'B', TTransfer::bit8},
        {lang::Chinese, sublang::ChineseTraditional, 950, "Big5", 'B', TTransfer::bit8},
        {lang::Chinese, sublang::ChineseSingapore, 936, "Big5", 'B', TTransfer::bit8},
        {lang::Japanese, 1, 932, "ISO-2022-JP", 'B', TTransfer::iso2022jp},
        {lang::Korean, 1, 949, "EUC-KR", 'B', TTransfer::bit8},
    };
    for (const Case& c : cases) {
        platform::LocaleInfo locale;
        locale.PrimaryLanguage = c.Language;
        locale.SubLanguage = c.SubLanguage;
        locale.CodePage = c.CodePage;
        // None of these starting values is expected by a row, so an output that the call leaves
        // untouched fails the comparison.
        TTransfer transfer = TTransfer::bit7;
        char encoding = '?';
        std::string charSet = "stale";
        InitializeCharSet(transfer, encoding, charSet, locale);
        EXPECT_EQ(charSet, c.CharSet) << "language " << c.Language;
        EXPECT_EQ(encoding, c.Encoding) << "language " << c.Language;
        EXPECT_EQ(transfer, c.Transfer) << "language " << c.Language;
    }
}

// Words that need no encoding stay readable, and a blank between two encoded words goes inside as
// "_", since a reader drops blanks between adjacent encoded words. A plain word in between splits
// the run: "Я a Я" gives two encoded words around a bare "a".
TEST(EncodeHeaderText, EncodesOnlyTheRunOfWordsThatNeedIt) {
    struct Case {
        std::string Text;
        std::string Specials;
        std::string Form;
    };
    const std::string kAddress(kAddressSpecials);
    // The characters "_", "?" and "=" are escaped only inside an encoded word, so "a=b? c_d"
    // passes unchanged. The row with a zero byte gives its length, because a plain literal would
    // end at that byte.
    const Case cases[] = {
        {"", "", ""},
        {"USR Ivanov_21.06.2010", "", "USR Ivanov_21.06.2010"},
        {"a=b? c_d", "", "a=b? c_d"},
        {W("USR Оля Ира"), "", "USR =?windows-1251?Q?=CE=EB=FF_=C8=F0=E0?="},
        {W("Я_?="), "", "=?windows-1251?Q?=DF=5F=3F=3D?="},
        {W("Я "), "", "=?windows-1251?Q?=DF?= "},
        {W("  Я"), "", "  =?windows-1251?Q?=DF?="},
        {W("Я\tЯ"), "", "=?windows-1251?Q?=DF=09=DF?="},
        {W("aЯb"), "", "=?windows-1251?Q?a=DFb?="},
        {W("Я a Я"), "", "=?windows-1251?Q?=DF?= a =?windows-1251?Q?=DF?="},
        {W("USR Я 19.12.2026"), "", "USR =?windows-1251?Q?=DF?= 19.12.2026"},
        // With the address specials the date word needs encoding too, its digits staying.
        {W("Я 19.12.2026"), kAddress, "=?windows-1251?Q?=DF_19=2E12=2E2026?="},
        {"J. Smith", kAddress, "=?windows-1251?Q?J=2E?= Smith"},
        {std::string("a\x7F"), "", "=?windows-1251?Q?a=7F?="},
        {std::string("a\0b", 3), "", "=?windows-1251?Q?a=00b?="},
        // Quotes and commas never stand bare in a word, where the header folding would act on them.
        {W("\"Я\", a"), "", "=?windows-1251?Q?=22=DF=22=2C?= a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Q1251(c.Text, c.Specials), c.Form) << base::Cp1251ToUtf8(c.Text);
    }
}

// One byte gives two base64 characters and "==", two give three and "=", three give four without
// padding: DF becomes "3w==". The last row shows that the plain word before the run stays outside
// it.
TEST(EncodeHeaderText, BaseSixtyFourPadsTheLastGroup) {
    struct Case {
        std::string Text;
        std::string Form;
    };
    const Case cases[] = {
        {"\xDF", "=?KOI8-R?B?3w==?="},
        {"\xDF\xDF", "=?KOI8-R?B?398=?="},
        {"\xDF\xDF\xDF", "=?KOI8-R?B?39/f?="},
        {"ab \xDF", "ab =?KOI8-R?B?3w==?="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeHeaderText(c.Text, "", 'B', TTransfer::bit8, "KOI8-R"), c.Form);
    }
}

// Encoding '8' switches encoding off: neither the Cyrillic letters nor the address specials nor
// "=?" are touched.
TEST(EncodeHeaderText, EightBitLeavesTheTextAsItIs) {
    const std::string text = W("Тема 19.12.2026 =?_");
    EXPECT_EQ(EncodeHeaderText(text, kAddressSpecials, '8', TTransfer::bit8, "windows-1251"), text);
}

// The letter is written into the word as it was given, while the text is escaped just as for a
// capital Q.
TEST(EncodeHeaderText, SmallQIsQuotedPrintableToo) {
    EXPECT_EQ(EncodeHeaderText(W("Я"), "", 'q', TTransfer::bit8, "x"), "=?x?q?=DF?=");
}

// 18 escaped letters and two plain ones fill a word of exactly 75 characters; one more byte starts a new word.
TEST(EncodeHeaderText, QWordsStopAtSeventyFiveCharacters) {
    // The prefix "=?windows-1251?Q?" takes 17 characters, the 18 escapes 54, "ab" 2 and the
    // closing "?=" 2, which makes 75. The "c" therefore has to open the second word.
    std::string text;
    for (int i = 0; i < 18; ++i) text += '\xDF';
    const std::string form = Q1251(text + "abc");
    const std::vector<std::string> words = EncodedWords(form);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].size(), 75u);
    EXPECT_EQ(words[1], "=?windows-1251?Q?c?=");
    EXPECT_EQ(form, words[0] + "\r\n\t" + words[1]);
}

// Both encodings must split a long run into words of at most 75 characters, with nothing but a
// line break and a tab between them.
TEST(EncodeHeaderText, LongRunsBecomeWordsJoinedByFolds) {
    std::string text;
    // Cycles through the bytes C0 to FF, all outside ASCII, so that the whole text is one run to
    // encode.
    for (int i = 0; i < 200; ++i) text += static_cast<char>(0xC0 + i % 64);
    for (const char encoding : {'Q', 'B'}) {
        const std::string form = EncodeHeaderText(text, "", encoding, TTransfer::bit8, "ISO-8859-1");
        const std::vector<std::string> words = EncodedWords(form);
        ASSERT_GT(words.size(), 1u) << encoding;
        std::string joined;
        for (const std::string& word : words) {
            EXPECT_LE(word.size(), 75u) << encoding;
            if (!joined.empty()) joined += "\r\n\t";
            joined += word;
        }
        // Joining the words again must give the whole form, which proves that no text stands
        // outside the words.
        EXPECT_EQ(form, joined) << encoding;
    }
    // 14 groups of three bytes fit a base64 word under a 15-character prefix.
    const std::string b = EncodeHeaderText(text.substr(0, 43), "", 'B', TTransfer::bit8, "ISO-8859-1");
    // The first 42 of the 43 bytes fill 14 groups: 15 + 56 + 2 is 73 characters, and one more
    // group would make 77. The last byte goes alone into a second word, padded to four characters.
    const std::vector<std::string> words = EncodedWords(b);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].size(), 15u + 14 * 4 + 2);
    EXPECT_EQ(words[1].size(), 15u + 4 + 2);
}

// A label too long for any piece still gives words that each carry text.
TEST(EncodeHeaderText, AnOverlongLabelMakesNoEmptyWords) {
    // With this label the prefix alone takes 75 characters, so no text fits the limit. Each word
    // then carries one byte and exceeds the limit, which also lets the splitting come to an end.
    const std::string label(70, 'x');
    const std::string form = EncodeHeaderText("\xDF\xDF", "", 'Q', TTransfer::bit8, label);
    const std::string word = "=?" + label + "?Q?=DF?=";
    EXPECT_EQ(form, word + "\r\n\t" + word);
}

TEST(EncodeHeaderText, JapaneseTextIsConvertedBeforeEncoding) {
    // Shift_JIS HIRAGANA LETTER A becomes ESC $ B 0x24 0x22 ESC ( B.
    EXPECT_EQ(EncodeHeaderText("\x82\xA0", "", 'B', TTransfer::iso2022jp, "ISO-2022-JP"),
              "=?ISO-2022-JP?B?GyRCJCIbKEI=?=");
    // The conversion leaves ASCII text without escape sequences, so there is nothing to encode,
    // even with 'B'.
    EXPECT_EQ(EncodeHeaderText("USR 1", "", 'B', TTransfer::iso2022jp, "ISO-2022-JP"), "USR 1");
}

// A name takes one of three ways: an empty one leaves the bare address, a printable one is quoted
// with backslashes before quotes and backslashes, and one with other characters becomes encoded
// words without quotes. There the full stops of a date are escaped as "=2E".
TEST(AddressHeaderForm, QuotesPrintableNamesAndEncodesOthers) {
    struct Case {
        std::string Name;
        std::string Form;
    };
    const Case cases[] = {
        {"", "ivanov@example.org"},
        {"Ivan Petrov", "\"Ivan Petrov\" <ivanov@example.org>"},
        {"Petrov, Ivan", "\"Petrov, Ivan\" <ivanov@example.org>"},
        {"Iv\"an\\", "\"Iv\\\"an\\\\\" <ivanov@example.org>"},
        {W("Иван 19.12.2026"), "=?windows-1251?Q?=C8=E2=E0=ED_19=2E12=2E2026?= <ivanov@example.org>"},
        {"a\x01", "=?windows-1251?Q?a=01?= <ivanov@example.org>"},
    };
    for (const Case& c : cases) {
        const TIdEMailAddressItem item("ivanov@example.org", c.Name);
        EXPECT_EQ(AddressHeaderForm(item, 'Q', TTransfer::bit8, "windows-1251"), c.Form);
    }
}

// Only the name is quoted or encoded; a blank inside the address changes nothing in how the
// address is written.
TEST(AddressHeaderForm, WritesTheAddressAsStored) {
    const TIdEMailAddressItem item("ivan ov@example.org", "Ivan");
    EXPECT_EQ(AddressHeaderForm(item, 'Q', TTransfer::bit8, "windows-1251"), "\"Ivan\" <ivan ov@example.org>");
}

TEST(ListHeaderForm, JoinsTheItemsWithACommaAndBlank) {
    TIdEMailAddressList list;
    EXPECT_EQ(ListHeaderForm(list, 'Q', TTransfer::bit8, "windows-1251"), "");
    // Add returns a reference to the new item, so the item can be filled or replaced in place.
    list.Add().Address = "a@example.org";
    list.Add() = TIdEMailAddressItem("d@example.net", "D");
    EXPECT_EQ(ListHeaderForm(list, 'Q', TTransfer::bit8, "windows-1251"), "a@example.org, \"D\" <d@example.net>");
}

}  // namespace
