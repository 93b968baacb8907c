/*
 * Pins down how an INI file is read and rewritten, mostly by comparing the file's exact bytes
 * after each write. Tests work on a file in a scratch folder: they either let the first write
 * create it or put prepared bytes there, then go through the reader, the writer or both. Reading
 * is lenient about case, blanks, quotes and line ends, while writing must leave untouched whatever
 * it was not asked to change.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/CodePage1251.h"
#include "support/ScratchDir.h"

namespace {

using platform::TIniFile;

class IniFile : public testing::Test {
protected:
    // Declared before the path because members are initialised in order and the path is built from
    // the folder. The INI file itself does not exist until a test writes it.
    support::ScratchDir dir_;
    std::string path_ = dir_.File("Delvorin.INI");
};

TEST_F(IniFile, FirstWritesCreateSectionsInOrderAndReadBack) {
    TIniFile ini(path_);
    ini.WriteString("SMTP", "EmailSMTP", "sender@example.org");
    ini.WriteString("SMTP", "PassSMTP", "");
    ini.WriteString("SMTP", "LoginSMTP", "user");
    ini.WriteString("Name", "Name_klient", base::W("ООО Ромашка_21.06.2010"));
    ini.WriteString("Options", "Email", "a@example.org, b@example.org");
    // Written after two further sections exist, so it must be inserted at the end of the first
    // section and not at the end of the file.
    ini.WriteString("SMTP", "SMTPserver", "127.0.0.1");

    EXPECT_EQ(support::ReadFileBytes(path_),
              "[SMTP]\r\nEmailSMTP=sender@example.org\r\nPassSMTP=\r\nLoginSMTP=user\r\nSMTPserver=127.0.0.1\r\n"
              "[Name]\r\nName_klient=" + base::W("ООО Ромашка_21.06.2010") +
                  "\r\n[Options]\r\nEmail=a@example.org, b@example.org\r\n");
    EXPECT_EQ(ini.ReadString("SMTP", "SMTPserver", "x"), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("SMTP", "PassSMTP", "kept"), "") << "an empty value is not a missing key";
    EXPECT_EQ(ini.ReadString("Name", "Name_klient", ""), base::W("ООО Ромашка_21.06.2010"));
}

TEST_F(IniFile, NamesIgnoreCaseAndBlanks) {
    // Blanks surround the section name, the key and the value, and a second section holds the same
    // key, so both trimming and section limits are tried at once.
    dir_.Write("Delvorin.INI", "[ options ]\r\n  EMAIL =  x@example.org  \r\n[SMTP]\r\nemail=other\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Options", "Email", ""), "x@example.org");
    EXPECT_EQ(ini.ReadString(" OPTIONS ", "\temail ", ""), "x@example.org");
    EXPECT_EQ(ini.ReadString("SMTP", "Email", ""), "other") << "a key belongs to its own section";
}

TEST_F(IniFile, MissingKeyOrFileGivesTheDefaultLessItsEndBlanks) {
    TIniFile missingFile(dir_.File("none.INI"));
    // The default is trimmed like a stored value: the trailing blank goes, and below "  login  "
    // loses the blanks on both sides.
    EXPECT_EQ(missingFile.ReadString("SMTP", "LoginSMTP", base::W("логин ")), base::W("логин"));
    dir_.Write("Delvorin.INI", "[SMTP]\r\nEmailSMTP=a\r\n");
    EXPECT_EQ(TIniFile(path_).ReadString("SMTP", "LoginSMTP", "  login  "), "login");
    // The key exists, but in another section, so the default is returned.
    EXPECT_EQ(TIniFile(path_).ReadString("Other", "EmailSMTP", "d"), "d");
}

struct QuoteCase {
    std::string stored;
    std::string read;
};
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << testing::PrintToString(c.stored); }

// Takes the parameter interface alone, because the fixture already derives from testing::Test and
// TestWithParam would bring in that base a second time.
class IniQuotes : public IniFile, public testing::WithParamInterface<QuoteCase> {};

TEST_P(IniQuotes, OnePairOfMatchingQuotesIsRemoved) {
    dir_.Write("Delvorin.INI", "[S]\r\nK=" + GetParam().stored + "\r\n");
    EXPECT_EQ(TIniFile(path_).ReadString("S", "K", "default"), GetParam().read);
}

// Blanks outside the quotes go first, then one pair: two quotes on each side leave one on each
// side. A pair needs the same character at both ends and two separate characters, so a single
// quote mark stays as it is.
INSTANTIATE_TEST_SUITE_P(Values, IniQuotes,
                         testing::Values(QuoteCase{"\"quoted\"", "quoted"}, QuoteCase{"'single'", "single"},
                                         QuoteCase{"  \"a b\"  ", "a b"}, QuoteCase{"\"\"twice\"\"", "\"twice\""},
                                         QuoteCase{"\"mixed'", "\"mixed'"}, QuoteCase{"\"", "\""},
                                         QuoteCase{"\"\"", ""}, QuoteCase{"a=b", "a=b"}));

TEST_F(IniFile, LongValueComesBackCutTo2047) {
    TIniFile ini(path_);
    // Longer than the limit, so what comes back is the first 2047 characters and neither an error
    // nor the default.
    const std::string value(3000, 'v');
    ini.WriteString("S", "K", value);
    EXPECT_EQ(ini.ReadString("S", "K", ""), value.substr(0, 2047));
}

TEST_F(IniFile, WriteChangesOnlyItsOwnLine) {
    // Line ends are mixed on purpose, with a comment, an indented key and a blank line, so that
    // any tidying up of the rest of the file would show.
    const std::string before =
        "; kept comment\n"
        "[SMTP]\r\n"
        "Other=1\r\n"
        "  emailsmtp = old@example.org\r\n"
        "Tail=2\r\n"
        "\r\n"
        "[Name]\n"
        "Name_klient=X\n"
        "[Options]\r\n"
        "Email=z";  // no line end at the very end
    dir_.Write("Delvorin.INI", before);
    TIniFile ini(path_);

    ini.WriteString("SMTP", "EmailSMTP", "new@example.org");
    std::string expected = before;
    // The old line is 29 characters without its line end: 2 blanks, 9 for the key, 3 for the
    // equals sign with its blanks and 15 for the value. The rewritten line keeps the file's own
    // spelling of the key, not the caller's, and drops the blanks.
    expected.replace(expected.find("  emailsmtp = old@example.org"), 29, "emailsmtp=new@example.org");
    EXPECT_EQ(support::ReadFileBytes(path_), expected);

    ini.WriteString("SMTP", "LoginSMTP", "u");  // new key: after the section's last line, before its blank
    // The 8 is the length of "Tail=2" with its CR and LF, so the new key is expected directly
    // after that line.
    expected.insert(expected.find("Tail=2\r\n") + 8, "LoginSMTP=u\r\n");
    EXPECT_EQ(support::ReadFileBytes(path_), expected);

    ini.WriteString("Options", "Extra", "e");  // the unterminated last line gets its line end
    expected += "\r\nExtra=e\r\n";
    EXPECT_EQ(support::ReadFileBytes(path_), expected);

    // A new section goes to the very end, with no blank line put before it.
    ini.WriteString("New", "Key", "v");
    expected += "[New]\r\nKey=v\r\n";
    EXPECT_EQ(support::ReadFileBytes(path_), expected);
}

// A bare CR ends a line for the writer as for the reader, wherever it stands: what was written reads
// back, and no other key is swallowed by the line before it.
TEST_F(IniFile, ABareCrEndsALineForTheWriterAsForTheReader) {
    const char* const files[] = {
        "[Options]\r\nEmail=x@example.org\r",          // the last line ends in CR alone
        "[Options]\rEmail=x@example.org\r",             // every line does
        "[Options]\r\nEmail=x@example.org\r\r",        // an empty line after it
        "[SMTP]\r[Options]\r\nEmail=x@example.org\r",  // an empty section before it
    };
    for (const char* before : files) {
        SCOPED_TRACE(testing::PrintToString(std::string(before)));
        dir_.Write("Delvorin.INI", before);
        TIniFile ini(path_);
        EXPECT_EQ(ini.ReadString("Options", "Email", "none"), "x@example.org");

        // The first three files have no such section and get a new one. The fourth has it, empty
        // and closed by a bare CR right before the next header, so the key must go between the
        // two.
        ini.WriteString("SMTP", "EmailSMTP", "sender@example.org");
        ini.WriteString("Options", "Extra", "e");
        ini.WriteString("New", "Key", "v");

        EXPECT_EQ(ini.ReadString("SMTP", "EmailSMTP", "lost"), "sender@example.org");
        EXPECT_EQ(ini.ReadString("Options", "Email", "lost"), "x@example.org");
        EXPECT_EQ(ini.ReadString("Options", "Extra", "lost"), "e");
        EXPECT_EQ(ini.ReadString("New", "Key", "lost"), "v");
        // Reading each key back is not enough: a key that landed under the wrong header would be
        // found there, and this lookup rules that out.
        EXPECT_EQ(ini.ReadString("Options", "EmailSMTP", "none"), "none") << "a key in the wrong section";
    }
}

TEST_F(IniFile, ABareCrLineKeepsItsLineEndWhenItsKeyIsRewritten) {
    dir_.Write("Delvorin.INI", "[S]\rA=1\rB=2\r");
    TIniFile ini(path_);
    ini.WriteString("S", "A", "one");
    // The rewritten line keeps its CR and is not given the CR LF used for new lines.
    EXPECT_EQ(support::ReadFileBytes(path_), "[S]\rA=one\rB=2\r");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "2");
}

TEST_F(IniFile, RewriteLeavesNothingBeside) {
    dir_.Write("Delvorin.INI", "[SMTP]\r\nEmailSMTP=a\r\n");
    TIniFile(path_).WriteString("SMTP", "EmailSMTP", "b");
    // Exactly one directory entry, the INI file itself: no temporary or backup file may stay
    // behind after a rewrite.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
    EXPECT_EQ(support::ReadFileBytes(path_), "[SMTP]\r\nEmailSMTP=b\r\n");
}

TEST_F(IniFile, UnwritableFileRaisesWithItsPath) {
    dir_.Write("Delvorin.INI", "[SMTP]\r\nEmailSMTP=a\r\n");
    namespace fs = std::filesystem;
    // Takes away write permission for everyone while leaving the file readable.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TIniFile readOnly(path_);
    try {
        readOnly.WriteString("SMTP", "EmailSMTP", "b");
        FAIL() << "no error";
    } catch (const platform::EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path_);
    }
    // A refused write must leave the old contents complete, neither emptied nor half written.
    EXPECT_EQ(support::ReadFileBytes(path_), "[SMTP]\r\nEmailSMTP=a\r\n");

    // The folder does not exist, and the writer must report that with the full path instead of
    // creating it.
    const std::string nowhere = dir_.File("missing-folder/Delvorin.INI");
    TIniFile noFolder(nowhere);
    try {
        noFolder.WriteString("SMTP", "EmailSMTP", "b");
        FAIL() << "no error";
    } catch (const platform::EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + nowhere);
    }
}

}  // namespace
