/*
 * Checks how TIdHeaderList finds, reads, sets, removes and folds header fields kept as plain text
 * lines. Lists are filled line by line through ListOf, or through PutValue, which folds unless
 * FoldOnSet is off, and many tests compare the whole list through LinesOf, so a lost or misplaced
 * neighbour line shows up too. The tables pin exact results. Later tests feed awkward bytes,
 * columns and separators and check only rules that hold whatever the input: one field stays one
 * field, no printable byte goes missing, and removing a field leaves the list as it was.
 */
#include "mail/IdHeaderList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Fills the list through Add rather than PutValue, so the test itself decides where lines end and
// which of them are continuations.
TIdHeaderList ListOf(const Lines& lines) {
    TIdHeaderList list;
    for (const auto& line : lines) list.Add(line);
    return list;
}

// Takes the base list type so that both a whole TIdHeaderList and the result of FoldText can be
// compared as plain lines.
Lines LinesOf(const base::TStringList& list) { return list.Items(); }

std::string Repeat(char ch, std::size_t count) { return std::string(count, ch); }

// What survives folding: every byte above the blank, in order.
std::string Printable(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // Without the cast, a byte from 0x80 up is negative where char is signed (0xCF would be
        // -49) and would be dropped as if it were a blank.
        if (static_cast<unsigned char>(ch) > ' ') out += ch;
    }
    return out;
}

// A folded header must stay one field: no empty line, no line end inside a line, and every line
// after the first a continuation line.
void ExpectOneField(const Lines& lines) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its next check.
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_FALSE(lines[i].empty());
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos);
        if (i > 0 && !lines[i].empty()) {
            EXPECT_TRUE(lines[i][0] == ' ' || lines[i][0] == '\t') << lines[i];
        }
    }
}

// Holds one field of each shape the lookups must cope with: folded over three lines, empty,
// without a blank after the colon, and with colons inside the value. The tests rely on the line
// numbers: Subject 0, To 1 with continuations 2 and 3, X-Empty 4, X-Tight 5, Date 6. Each test
// gets its own fixture object, so a setting changed in one does not reach another.
class HeaderLookup : public ::testing::Test {
protected:
    TIdHeaderList list = ListOf({
        "Subject: x",
        "To: a@example.org,",
        " b@example.org,",
        "\tc@example.org",
        "X-Empty:",
        "X-Tight:value  ",
        "Date: Sat, 19 Dec 2026 00:00:00 +0300",
    });
};

TEST_F(HeaderLookup, FindsNamesWhateverTheirCase) {
    struct Case {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"Subject", 0}, Case{"subject", 0}, Case{"SUBJECT", 0}, Case{"to", 1},
                          Case{"x-empty", 4}, Case{"Date", 6}, Case{"Sub", -1}, Case{"Subject:", -1},
                          Case{"Missing", -1}}) {
        EXPECT_EQ(list.FindName(c.name), c.index) << c.name;
    }
}

TEST_F(HeaderLookup, ReadsValuesWithTheirContinuationsJoined) {
    struct Case {
        const char* name;
        const char* value;
    };
    // X-Empty and Missing both read as an empty string, so a value alone can't tell an empty field
    // from an absent one; FindName can, with 4 against -1. X-Tight shows that the blank after the
    // colon is optional and that trailing blanks are dropped.
    for (const Case& c : {Case{"Subject", "x"}, Case{"To", "a@example.org, b@example.org, c@example.org"},
                          Case{"X-Empty", ""}, Case{"X-Tight", "value"},
                          Case{"Date", "Sat, 19 Dec 2026 00:00:00 +0300"}, Case{"Missing", ""}}) {
        EXPECT_EQ(list.ValueOf(c.name), c.value) << c.name;
    }
}

// A continuation line read on its own gives its text and what continues it.
TEST_F(HeaderLookup, ReadsAContinuationLineAtItsIndex) {
    EXPECT_EQ(list.ValueAtLine(2), "b@example.org, c@example.org");
    EXPECT_EQ(list.ValueAtLine(3), "c@example.org");
}

TEST_F(HeaderLookup, ReadsNothingOutsideTheList) {
    // FindName gives -1 for an absent name, so that index has to read as empty rather than fail.
    // Count() is the first index past the end.
    EXPECT_EQ(list.ValueAtLine(-1), "");
    EXPECT_EQ(list.ValueAtLine(list.Count()), "");
    EXPECT_EQ(TIdHeaderList().ValueOf("Subject"), "");
}

TEST_F(HeaderLookup, KeepsContinuationsApartWhenAsked) {
    list.JoinContinuations = false;
    // Only the first line is read, so the comma that led on to the second address stays at the
    // end.
    EXPECT_EQ(list.ValueOf("To"), "a@example.org,");
}

TEST_F(HeaderLookup, GivesNamesInCapitalsUnlessCaseSensitive) {
    EXPECT_EQ(list.NameAtLine(1), "TO");
    EXPECT_EQ(list.NameAtLine(2), "");
    list.CaseSensitiveNames = true;
    EXPECT_EQ(list.NameAtLine(6), "Date");
    // The setting changes how a name is given back, not how it is looked up: "date" still finds
    // "Date".
    EXPECT_EQ(list.FindName("date"), 6);
}

TEST(HeaderPutValue, SetsReplacesAndRemoves) {
    struct Case {
        const char* what;
        Lines before;
        const char* name;
        std::string value;
        Lines after;
    };
    // The name is written as the caller spells it, so setting "subject" replaces the spelling
    // "Subject" as well. In the last case the line would be 9 + 30 + 1 + 60 = 100 columns long; it
    // breaks at its inner blank, and both pieces go in before To.
    const std::vector<Case> cases = {
        {"a new name is appended", {"From: a@example.org"}, "Subject", "x", {"From: a@example.org", "Subject: x"}},
        {"a present name keeps its place",
         {"From: a@example.org", "Subject: old", "To: b@example.org"},
         "subject",
         "new",
         {"From: a@example.org", "subject: new", "To: b@example.org"}},
        {"its continuation lines go with the old value",
         {"Subject: old", " more", "\tand more", "To: b@example.org"},
         "Subject",
         "new",
         {"Subject: new", "To: b@example.org"}},
        {"an empty value removes the line and its continuations",
         {"From: a@example.org", "Subject: x", " continued", "To: b@example.org"},
         "Subject",
         "",
         {"From: a@example.org", "To: b@example.org"}},
        {"removing an absent name does nothing", {"From: a@example.org"}, "Subject", "", {"From: a@example.org"}},
        {"a folded value stands where the old one stood",
         {"From: a@example.org", "Subject: old", "To: b@example.org"},
         "Subject",
         Repeat('w', 30) + " " + Repeat('v', 60),
         {"From: a@example.org", "Subject: " + Repeat('w', 30), " " + Repeat('v', 60), "To: b@example.org"}},
    };
    for (const Case& c : cases) {
        TIdHeaderList list = ListOf(c.before);
        list.PutValue(c.name, c.value);
        EXPECT_EQ(LinesOf(list), c.after) << c.what;
    }
}

TEST(HeaderPutValue, LeavesLongLinesWholeWithoutFoldOnSet) {
    TIdHeaderList list = ListOf({"Subject: old", " more"});
    list.FoldOnSet = false;
    const std::string value = Repeat('w', 70) + " " + Repeat('v', 20);
    list.PutValue("Subject", value);
    // With folding off, only the line that holds the name is replaced. The 100-column line stays
    // whole, and the continuation " more" of the old value remains below it.
    EXPECT_EQ(LinesOf(list), (Lines{"Subject: " + value, " more"}));
}

TEST(HeaderRemoveContinuations, StopsAtTheFirstLineThatDoesNotContinue) {
    TIdHeaderList list = ListOf({"To: a", " b", "\tc", "", " d", "From: e"});
    list.RemoveContinuations(0);
    EXPECT_EQ(LinesOf(list), (Lines{"To: a", "", " d", "From: e"}));
    list.RemoveContinuations(3);  // the last line: nothing follows
    list.RemoveContinuations(99);
    EXPECT_EQ(list.Count(), 4);

    TIdHeaderList stray = ListOf({" stray", "To: a"});
    stray.RemoveContinuations(-1);  // no line, so nothing continues it
    EXPECT_EQ(stray.Count(), 2);
}

// With a one-digit number an address has 17 bytes, or 19 with the comma and blank before it. The
// fold cases below count on these lengths.
std::string Addresses(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) out += ", ";
        out += "user" + std::to_string(i) + "@example.org";
    }
    return out;
}

// Encoded words as the header writer joins them: CR LF and a tab between words.
const std::string kWord1 = "=?windows-1251?Q?" + Repeat('a', 56) + "?=";
// The first word is 17 + 56 + 2 = 75 bytes long. Behind "Subject: USR " it would end in column 88,
// so it needs a line of its own, where its leading blank makes 76.
const std::string kWord2 = "=?windows-1251?Q?" + Repeat('b', 20) + "?=";

TEST(HeaderFold, BreaksAtTheLastChanceBeforeTheColumn) {
    struct Case {
        const char* what;
        std::string line;
        Lines lines;
    };
    // The lengths sit right at column 78. The first line has 9 + 30 + 1 + 38 = 78 columns and
    // stays whole. "Subject:" with 70 more bytes fills 78 columns too: a blank and one byte after
    // it still cause no break, a blank and two bytes do. The blank at a break moves to the front
    // of the next line, which makes that line a continuation.
    const std::vector<Case> cases = {
        {"78 columns stay whole", "Subject: " + Repeat('a', 30) + " " + Repeat('b', 38),
         {"Subject: " + Repeat('a', 30) + " " + Repeat('b', 38)}},
        {"the blank after the colon is the only chance", "Subject: " + Repeat('x', 100),
         {"Subject:", " " + Repeat('x', 100)}},
        {"one byte after the last chance is not enough", "Subject:" + Repeat('x', 70) + " y",
         {"Subject:" + Repeat('x', 70) + " y"}},
        {"two bytes after it are", "Subject:" + Repeat('x', 70) + " yz", {"Subject:" + Repeat('x', 70), " yz"}},
        {"no chance before the column: the break waits for one",
         "Subject:" + Repeat('x', 90) + " tail",
         {"Subject:" + Repeat('x', 90), " tail"}},
        // The fourth address would end in column 78 but its comma in 79.
        {"eight addresses break after the last comma and blank before the column",
         "To: " + Addresses(8),
         {"To: user1@example.org, user2@example.org, user3@example.org,",
          " user4@example.org, user5@example.org, user6@example.org, user7@example.org,",
          " user8@example.org"}},
        {"encoded words keep their own breaks", "Subject: USR " + kWord1 + "\r\n\t" + kWord2,
         {"Subject: USR", " " + kWord1, "\t" + kWord2}},
        {"an existing break with a blank", "Subject: a\r\n b", {"Subject: a", " b"}},
        {"a blank inside quotes is no chance",
         "To: \"" + Repeat('n', 40) + " " + Repeat('m', 40) + "\" <a@example.org>",
         {"To:", " \"" + Repeat('n', 40) + " " + Repeat('m', 40) + "\"", " <a@example.org>"}},
        {"a break at the column just before an existing break makes no empty line",
         "Subject:" + Repeat('a', 70) + " \r\n\tmore",
         {"Subject:" + Repeat('a', 70), "\tmore"}},
        {"a trailing line end adds no line", "Subject: a\r\n", {"Subject: a"}},
    };
    const TIdHeaderList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // FoldText gets the complete line, name included, because the name takes up columns as
        // well. It works on a const list and returns the pieces without storing them.
        const Lines lines = LinesOf(list.FoldText(c.line));
        EXPECT_EQ(lines, c.lines);
        ExpectOneField(lines);
    }
}

TEST(HeaderFold, ValueReadsBackJoinedByOneBlank) {
    TIdHeaderList list;
    list.PutValue("To", Addresses(8));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.ValueOf("To"), Addresses(8));
    list.PutValue("Subject", "USR " + kWord1 + "\r\n\t" + kWord2);
    // Three lines for To and three for Subject: the name with USR, then one line for each encoded
    // word.
    EXPECT_EQ(list.Count(), 6);
    // The break went in as CR LF and a tab but reads back as one blank, so a value with its own
    // breaks does not return byte for byte.
    EXPECT_EQ(list.ValueOf("Subject"), "USR " + kWord1 + " " + kWord2);
}

// Line ends inside a value must not turn its rest into a field of its own or end the block.
TEST(HeaderFold, LineEndsInsideAValueStayInsideTheField) {
    struct Case {
        std::string value;
        Lines lines;
    };
    // CR LF, LF alone and CR alone each count as a line end, and what follows gets a leading
    // blank. An empty or blank piece is dropped, since an empty line would end the header block:
    // "x", CR LF, CR LF, "body" gives two lines, not three.
    const std::vector<Case> cases = {
        {"x\r\nBcc: evil@example.org", {"Subject: x", " Bcc: evil@example.org"}},
        {"x\nBcc: evil@example.org", {"Subject: x", " Bcc: evil@example.org"}},
        {"x\rBcc: evil@example.org", {"Subject: x", " Bcc: evil@example.org"}},
        {"x\r\n\r\nbody", {"Subject: x", " body"}},
        {"x\r\n \r\n\t", {"Subject: x"}},
    };
    for (const Case& c : cases) {
        TIdHeaderList list = ListOf({"From: a@example.org"});
        list.PutValue("Subject", c.value);
        Lines expected{"From: a@example.org"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(LinesOf(list), expected) << c.value;
    }
}

TEST(HeaderWrap, InsertsTheBreakTextItIsGiven) {
    struct Case {
        std::string text;
        std::string breakText;
        std::string breakChars;
        int limit;
        std::string result;
    };
    // The break text goes in after the break character, which stays where it was: "aaa bbb ccc"
    // keeps its blank before each CR LF. Blanks between quotes are passed over, so the quoted part
    // stays in one piece even though it is longer than the limit of 5.
    const std::vector<Case> cases = {
        {"aaa bbb ccc", "\r\n ", " ", 5, "aaa \r\n bbb \r\n ccc"},
        {"aaa,bbb,ccc", "|", ",", 5, "aaa,|bbb,|ccc"},
        {"aaa \"b b b\" c", "|", " ", 5, "aaa |\"b b b\" c"},
        {"", "\r\n ", " ", 5, ""},
        {"a", "\r\n ", " ", 0, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TIdHeaderList::WrapAtBreaks(c.text, c.breakText, c.breakChars, c.limit), c.result) << c.text;
    }
}

// Hostile values: folding must neither crash nor lose a printable byte, and must keep one field.
TEST(HeaderFold, SurvivesHostileValues) {
    std::string everyByte;
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
    std::string mixed;
    // The literal has eight characters, so index 8 would be its terminating NUL; that step takes
    // the first letter instead. The nine-byte pattern never falls into step with the fold column,
    // as 78 is no multiple of 9.
    for (int i = 0; i < 10240; ++i) mixed += "ab \"\r\n\t,"[i % 9 == 8 ? 0 : i % 9];
    // Among these are texts with no break chance at all, texts made of nothing but chances, an odd
    // number of quotes and a quote that never closes, so the quoted state lasts to the end of the
    // value.
    const std::vector<std::string> values = {
        everyByte,
        everyByte + everyByte + everyByte,
        Repeat('x', 10240),
        Repeat(' ', 10240),
        Repeat(',', 10240),
        Repeat('"', 10239),
        "\"" + Repeat('a', 5000) + " " + Repeat('b', 5000),
        Repeat('\r', 300) + Repeat('\n', 300),
        [] {
            std::string s;
            for (int i = 0; i < 2000; ++i) s += "\r\n\t";
            return s;
        }(),
        mixed,
        "\r",
        "\r\n",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE("value of " + std::to_string(value.size()) + " bytes");
        TIdHeaderList list;
        list.PutValue("Subject", value);
        ExpectOneField(LinesOf(list));
        // Folding may add, move or drop blanks and control bytes, so both sides are compared
        // without them. What is left must match in number and order.
        std::string joined;
        for (const auto& line : list) joined += line;
        EXPECT_EQ(Printable(joined), Printable("Subject: " + value));
        EXPECT_EQ(list.ValueOf("Subject"), list.ValueAtLine(0));
    }
}

}  // namespace

namespace {

std::string WithoutByte(std::string text, char gone) {
    std::erase(text, gone);
    return text;
}

std::vector<std::string> OddTexts() {
    std::string everyByte;
    // Byte 1 is the break text in the next test. If a text held one of its own, WithoutByte would
    // remove that too and the comparison would fail without a fault in the wrap.
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i == 1 ? 'x' : i);
    return {"", " ", ",", "\"", "a", "ab", "a b", " a", "a ", ", ,", "\" \"", "a\"b c\"d e",
            "aaaa bbbb,cccc\tdddd", std::string(300, ' '), everyByte + everyByte};
}

// The wrap only ever inserts its break text: taken out again, the text must come back whole,
// whatever the column and the break characters.
TEST(HeaderWrap, LosesAndRepeatsNoByteAtAnyLimit) {
    for (const std::string& text : OddTexts()) {
        for (int limit : {-1, 0, 1, 2, 5, 78}) {
            // No break characters at all, one, several, and the quote itself, which is then both a
            // break chance and the mark that switches chances off.
            for (const char* breakChars : {"", " ", "\t ,", "\""}) {
                const std::string wrapped = TIdHeaderList::WrapAtBreaks(text, "\x01", breakChars, limit);
                EXPECT_EQ(WithoutByte(wrapped, '\x01'), text)
                    << "limit " << limit << ", breaks \"" << breakChars << "\", " << text.size() << " bytes";
            }
        }
    }
}

// Whatever the separator and column, a set value stays one field and removing it restores the list.
TEST(HeaderPutValue, OddSettingsKeepOneFieldAndRemoveCleanly) {
    for (const char* separator : {":", ": ", ":   "}) {
        // The columns run from impossible ones through some shorter than the name to one that no
        // text here reaches, so the last folds nothing for its length.
        for (int column : {-1, 0, 1, 2, 78, 1 << 30}) {
            for (const std::string& text : OddTexts()) {
                SCOPED_TRACE(std::string("separator \"") + separator + "\", column " + std::to_string(column) + ", " +
                             std::to_string(text.size()) + " bytes");
                TIdHeaderList list = ListOf({"From: a@example.org"});
                list.NameSeparator = separator;
                list.FoldColumn = column;
                // An empty value would remove the field instead of setting it.
                list.PutValue("Subject", text.empty() ? "x" : text);
                // Must stop the test on failure: the iterator one past the first line, used below,
                // needs the field to be there.
                ASSERT_EQ(list.FindName("Subject"), 1);
                const Lines lines = LinesOf(list);
                ExpectOneField(Lines(lines.begin() + 1, lines.end()));
                list.PutValue("Subject", "");
                // One continuation line left behind would now hang on to From, which is why the
                // whole list is compared.
                EXPECT_EQ(LinesOf(list), (Lines{"From: a@example.org"}));
            }
        }
    }
}

}  // namespace
