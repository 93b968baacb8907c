/*
 * Builds header blocks from a prepared job message and compares the resulting lines, mostly word
 * for word. Tests change a field, the clock, the parts or the character set hook of a MailTestJob,
 * then build and look at the lines or at the refusal. Three helpers judge lines by form instead of
 * exact text: FieldNames for the order of fields, WholeEncodedWords for uncut encoded words, and
 * IsFieldOrContinuation for the shape of a single line. The later tests put line breaks, zero
 * bytes and very long texts into values, which must either be refused or stay within their own
 * field.
 */
#include "mail/IdMessageHeader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MailTestMessage.h"
#include "mail/IdMessageException.h"
#include "mail/IdText.h"

namespace {

using base::W;
using Lines = std::vector<std::string>;

// Leaves out continuation lines, so the result does not depend on where a field was folded. A line
// without a colon is returned whole, which makes a stray line show up in the expected order of
// fields.
std::vector<std::string> FieldNames(const Lines& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != ' ' && line[0] != '\t') names.push_back(line.substr(0, line.find(':')));
    }
    return names;
}

// The text "no error" matches none of the expected refusals, so a block that builds when it should
// not fails the caller's comparison. Exceptions of other types pass through and fail the test.
std::string RefusalOf(TIdMessage& message) {
    try {
        message.BuildHeaderBlock();
    } catch (const EIdMessageException& e) {
        return e.Message();
    }
    return "no error";
}

TEST(BuildHeaderBlock, TheJobMessageOnACyrillicSystem) {
    MailTestJob job(W("ООО Ромашка_19.12.2026"));
    // In the encoded form a blank becomes "_", so a real underscore has to become "=5F". The name
    // also encodes its full stops as "=2E", while the subject keeps them. The first line has 73
    // characters and the address part would add 26, well over the 78 that the folding tests allow,
    // so the address moves to a continuation line.
    EXPECT_EQ(job.HeaderLines(), (Lines{
                                     "From: =?windows-1251?Q?=CE=CE=CE_=D0=EE=EC=E0=F8=EA=E0=5F19=2E12=2E2026?=",
                                     " <delvorin@client.example>",
                                     "Subject: USR =?windows-1251?Q?=CE=CE=CE_=D0=EE=EC=E0=F8=EA=E0=5F19.12.2026?=",
                                     "To: engineer@example.org",
                                     "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkelvosadvnqw3nerasdf\"",
                                     "MIME-Version: 1.0",
                                     "Date: Sat, 19 Dec 2026 00:00:00 +0300",
                                     "X-Priority: 3",
                                     "X-Library: Delvorin 1.3.5",
                                 }));
    // After the build the message itself holds the multipart type with its boundary, the same text
    // that went into the header line.
    EXPECT_EQ(job.Message.ContentType, "multipart/mixed; boundary=\"=_NextPart_2rfkelvosadvnqw3nerasdf\"");
    EXPECT_EQ(job.Message.Parts.AttachmentTally(), 1);
}

// A date standing as a word of its own: encoded in the name for its full stops, plain in the subject.
TEST(BuildHeaderBlock, ADateWordIsEncodedOnlyInTheName) {
    MailTestJob job(W("ООО Ромашка 19.12.2026"));
    const Lines lines = job.HeaderLines();
    // The blank before the date lies inside the encoded word here and is written "_". In the
    // subject the word ends before it, so the blank stays a plain one.
    EXPECT_EQ(lines[0], "From: =?windows-1251?Q?=CE=CE=CE_=D0=EE=EC=E0=F8=EA=E0_19=2E12=2E2026?=");
    EXPECT_EQ(lines[1], " <delvorin@client.example>");
    EXPECT_EQ(lines[2], "Subject: USR =?windows-1251?Q?=CE=CE=CE_=D0=EE=EC=E0=F8=EA=E0?= 19.12.2026");
}

TEST(BuildHeaderBlock, TheLabelFollowsTheSystemCodePage) {
    struct Case {
        int Language, CodePage;
        const char* Label;
    };
    // The label is not always built from the number: code page 1252 goes out as ISO-8859-1, while
    // 1251 and 1253 get a "windows-" name.
    const Case cases[] = {
        {platform::lang::Russian, 1251, "windows-1251"},
        {platform::lang::English, 1252, "ISO-8859-1"},
        {platform::lang::Greek, 1253, "windows-1253"},
    };
    for (const Case& c : cases) {
        // One byte above the ASCII range is enough to force encoding, and its form "=C0" is the
        // same in each case, so only the label may differ. The short name also keeps "From" on one
        // line, which is why the subject is at index 1 here.
        MailTestJob job("\xC0", c.Language, c.CodePage);
        const Lines lines = job.HeaderLines();
        const std::string word = std::string("=?") + c.Label + "?Q?=C0?=";
        EXPECT_EQ(lines[0], "From: " + word + " <delvorin@client.example>");
        EXPECT_EQ(lines[1], "Subject: USR " + word);
    }
}

TEST(BuildHeaderBlock, APrintableClientNameIsQuoted) {
    MailTestJob job("Romashka 19.12.2026");
    const Lines lines = job.HeaderLines();
    // Plain ASCII needs no encoding, but a display name is put in quotes. The subject is free text
    // and gets none.
    EXPECT_EQ(lines[0], "From: \"Romashka 19.12.2026\" <delvorin@client.example>");
    EXPECT_EQ(lines[1], "Subject: USR Romashka 19.12.2026");
}

TEST(BuildHeaderBlock, LongNamesFoldIntoContinuationLines) {
    const std::string name = W("Общество с ограниченной ответственностью Ромашка-Консалтинг Северо-Запад 19.12.2026");
    MailTestJob job(name);
    const Lines lines = job.HeaderLines();
    // A continuation that lost its leading blank would appear here as an additional name, so this
    // also checks the form of the folded lines.
    EXPECT_THAT(FieldNames(lines), testing::ElementsAre("From", "Subject", "To", "Content-Type", "MIME-Version", "Date",
                                                        "X-Priority", "X-Library"));
    // There are eight fields, so more than twelve lines can only come from folding.
    EXPECT_GT(lines.size(), 12u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_FALSE(line.empty());
        // Each entry has to be one line without its ending; whoever sends the block adds the CR
        // LF.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
}

// Every "=?" of the line begins an encoded word that ends on the same line; the count of them.
int WholeEncodedWords(const std::string& line) {
    int count = 0;
    for (std::size_t p = line.find("=?"); p != std::string::npos; p = line.find("=?", p)) {
        // The two inner question marks are found first because "?=" alone is ambiguous: in
        // "=?koi8-r?Q?=C0?=" the mark after Q is followed by "=C0" and would look like the end of
        // the word.
        const std::size_t charset = line.find('?', p + 2);
        const std::size_t text = charset == std::string::npos ? charset : line.find('?', charset + 1);
        const std::size_t end = text == std::string::npos ? text : line.find("?=", text + 1);
        // A missing mark is passed down as npos through the searches above, so a word cut at any
        // point ends up here as -1.
        if (end == std::string::npos) return -1;
        ++count;
        // Goes on after the closing mark, because the end of a word can look like a new start:
        // "3w==?=" contains "=?".
        p = end + 2;
    }
    return count;
}

// Quotes and commas in a company name must not let the folding cut an encoded word in two.
TEST(BuildHeaderBlock, FoldingNeverCutsAnEncodedWord) {
    const std::string names[] = {
        W("Общество с ограниченной ответственностью \"Ромашка-Консалтинг\" (Северо-Запад), филиал №2 19.12.2026"),
        W("ООО \"Ромашка, Лютик, Василёк и Колокольчик\" г. Санкт-Петербург, ул. Садовая 19.12.2026"),
    };
    for (const std::string& name : names) {
        MailTestJob job(name);
        int words = 0;
        for (const std::string& line : job.HeaderLines()) {
            // The whole line is judged on its own, so a word that starts here and ends on the next
            // line counts as cut.
            const int whole = WholeEncodedWords(line);
            EXPECT_GE(whole, 0) << line;
            EXPECT_LE(line.size(), 78u) << line;
            words += whole;
        }
        // Proves that the names really spread over many encoded words; with none at all the checks
        // in the loop would pass without testing anything.
        EXPECT_GT(words, 6);
    }
}

TEST(BuildHeaderBlock, WithoutPartsThereIsNoMimeVersion) {
    MailTestJob job("Client");
    // With the attachment gone the block needs no multipart type, and both Content-Type and
    // MIME-Version disappear.
    job.Message.Parts.Clear();
    Lines lines = job.HeaderLines();
    EXPECT_THAT(FieldNames(lines), testing::ElementsAre("From", "Subject", "To", "Date", "X-Priority", "X-Library"));

    // A type set by hand brings back Content-Type alone; MIME-Version still depends on the parts.
    job.Message.ContentType = "text/plain";
    lines = job.HeaderLines();
    EXPECT_THAT(FieldNames(lines), testing::Contains("Content-Type"));
    EXPECT_THAT(FieldNames(lines), testing::Not(testing::Contains("MIME-Version")));
    EXPECT_EQ(job.Message.ContentType, "text/plain");
}

TEST(BuildHeaderBlock, TheCharsetGoesOnAContinuationLineEachTime) {
    MailTestJob job("Client");
    job.Message.Parts.Clear();
    job.Message.ContentType = "text/plain";
    job.Message.CharSet = "koi8-r";
    // The second round would show a charset that the first had written into the message's own
    // ContentType, since it would then appear twice.
    for (int round = 0; round < 2; ++round) {
        const auto block = job.Message.BuildHeaderBlock();
        const int at = block->FindName("Content-Type");
        // Stops the test when the field is missing, because the position is used as an index
        // below.
        ASSERT_GE(at, 0);
        EXPECT_EQ((*block)[at], "Content-Type: text/plain;");
        EXPECT_EQ((*block)[at + 1], "\tcharset=\"koi8-r\"");
        EXPECT_EQ(job.Message.ContentType, "text/plain");
    }
    // Without a type the charset has nothing to continue, so it stands on the field line itself.
    job.Message.ContentType.clear();
    const auto block = job.Message.BuildHeaderBlock();
    EXPECT_EQ((*block)[block->FindName("Content-Type")], "Content-Type: charset=\"koi8-r\"");
}

TEST(BuildHeaderBlock, EveryFieldInItsPlace) {
    MailTestJob job("Client");
    TIdMessage& m = job.Message;
    m.CCList.SetAddressesText("cc@example.org");
    // Set only to prove that it stays out: the last loop looks for "hidden" in every line, which
    // would also catch the address under some other field name.
    m.BccList.SetAddressesText("hidden@example.org");
    m.NewsGroups.Add("comp.mail");
    m.NewsGroups.Add("alt.test");
    m.ContentTransferEncoding = "7bit";
    m.ContentDisposition = "inline";
    m.Sender.SetText("Office <office@example.org>");
    m.ReplyTo.SetAddressesText("reply@example.org");
    m.Organization = "K+ service";
    m.ReceiptRecipient.Address = "receipt@example.org";
    m.References = "<ref@example.org>";
    m.MsgId = "<0123@example.org>";
    m.ExtraHeaders.Add("X-Mailer: agent");
    const Lines lines = job.HeaderLines();
    // The order is part of the check, and the field added through ExtraHeaders comes after
    // X-Library, the last one the builder writes itself.
    EXPECT_THAT(FieldNames(lines),
                testing::ElementsAre("From", "Subject", "To", "Cc", "Newsgroups", "Content-Type", "MIME-Version",
                                     "Content-Transfer-Encoding", "Sender", "Reply-To", "Organization",
                                     "Disposition-Notification-To", "References", "Date", "Message-ID", "X-Priority",
                                     "X-Library", "X-Mailer"));
    EXPECT_THAT(lines, testing::Contains("Message-ID: <0123@example.org>"));
    EXPECT_THAT(lines, testing::Contains("Newsgroups: comp.mail,alt.test"));
    EXPECT_THAT(lines, testing::Contains("Sender: Office <office@example.org>"));
    EXPECT_THAT(lines, testing::Contains("Disposition-Notification-To: receipt@example.org"));
    EXPECT_THAT(lines, testing::Contains("Organization: K+ service"));
    for (const std::string& line : lines) EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
}

TEST(BuildHeaderBlock, StoredLinesKeepTheirPlaceAndExtraLinesAreAppended) {
    MailTestJob job("Client");
    TIdMessage& m = job.Message;
    // Three fates of a stored line are covered. Subject has a value in the message and is
    // overwritten in its place, X-Mailer is not set by the builder and stays, and Organization is
    // empty in the message, so its stored line is removed.
    m.StoredHeaders.Add("Subject: old");
    m.StoredHeaders.Add("X-Mailer: stored");
    m.StoredHeaders.Add("Organization: gone");
    m.ExtraHeaders.Add("X-Mailer: agent");
    const Lines lines = job.HeaderLines();
    EXPECT_EQ(lines[0], "Subject: USR Client");
    EXPECT_EQ(lines[1], "X-Mailer: stored");
    // From had no stored line, so it follows the two that were kept.
    EXPECT_EQ(lines[2], "From: \"Client\" <delvorin@client.example>");
    // Extra lines are appended without looking for the same name, so this block carries two
    // X-Mailer lines.
    EXPECT_EQ(lines.back(), "X-Mailer: agent");
    EXPECT_EQ(lines[lines.size() - 2], "X-Library: Delvorin 1.3.5");
    EXPECT_THAT(FieldNames(lines), testing::Not(testing::Contains("Organization")));
    // The build works on a copy of the stored lines; the message still has all three, the
    // overwritten and the removed one included.
    EXPECT_EQ(m.StoredHeaders.Count(), 3);
}

TEST(BuildHeaderBlock, PriorityIsItsPositionPlusOne) {
    // The header value follows the order of the enumeration: mpNormal is third and gives 3.
    // Reordering the values would change what is sent.
    const std::pair<TIdMessagePriority, const char*> cases[] = {
        {TIdMessagePriority::mpHighest, "X-Priority: 1"}, {TIdMessagePriority::mpHigh, "X-Priority: 2"},
        {TIdMessagePriority::mpNormal, "X-Priority: 3"},  {TIdMessagePriority::mpLow, "X-Priority: 4"},
        {TIdMessagePriority::mpLowest, "X-Priority: 5"},
    };
    for (const auto& [priority, line] : cases) {
        MailTestJob job("Client");
        job.Message.Priority = priority;
        EXPECT_THAT(job.HeaderLines(), testing::Contains(line));
    }
}

TEST(BuildHeaderBlock, DateZeroMeansTheMomentOfBuilding) {
    MailTestJob job("Client");
    // Takes the date from the job's clock instead of the message, down to the seconds.
    job.Message.SetUseNowForDate(true);
    EXPECT_THAT(job.HeaderLines(), testing::Contains("Date: Sat, 19 Dec 2026 10:30:15 +0300"));
    // The first number is in minutes to add to local time to reach UTC, so its sign is turned
    // round in the header: 300 minutes give "-0500". The time of day stays 10:30:15, as only the
    // zone has changed.
    job.Clock.Zone = {300, 0, 0, platform::TimeZoneState::Standard};
    EXPECT_THAT(job.HeaderLines(), testing::Contains("Date: Sat, 19 Dec 2026 10:30:15 -0500"));
}

TEST(BuildHeaderBlock, AnUnreadableZoneFailsTheBlock) {
    MailTestJob job("Client");
    job.Clock.Zone.State = platform::TimeZoneState::Invalid;
    // No block comes back with a guessed offset; the whole build fails.
    EXPECT_THROW(job.Message.BuildHeaderBlock(), EIdFailedToRetreiveTimeZoneInfo);
}

TEST(BuildHeaderBlock, UUOnlyAllowsBodyAndAttachments) {
    MailTestJob job("Client");
    job.Message.SetEncoding(TIdMessageEncoding::meUU);
    // Type and transfer encoding are filled in to show that this encoding leaves both out of the
    // block, even though the job has an attachment.
    job.Message.ContentType = "text/plain";
    job.Message.ContentTransferEncoding = "7bit";
    EXPECT_THAT(FieldNames(job.HeaderLines()),
                testing::ElementsAre("From", "Subject", "To", "Date", "X-Priority", "X-Library"));

    // The job already has an attachment at index 0, so this one lands at index 1. It is refused
    // here with a header line of its own.
    TIdAttachment::Create(job.Message.Parts, "b.png").ExtraHeaders.Add("Content-ID: <b>");
    EXPECT_EQ(RefusalOf(job.Message), "Invalid Encoding. UU only allows Body and Attachments");
    // Removes only the part just added, so that the next refusal comes from the text part alone.
    job.Message.Parts.Delete(1);
    TIdText::Create(job.Message.Parts);
    EXPECT_EQ(RefusalOf(job.Message), "Invalid Encoding. UU only allows Body and Attachments");
}

TEST(BuildHeaderBlock, TheHookMayChangeTheCharsetSetUp) {
    MailTestJob job(W("Я"));
    std::string seen;
    job.Message.OnInitializeISO = [&](TTransfer& transfer, char& encoding, std::string& charSet) {
        // Records what the hook is given before it changes anything: the label and encoding chosen
        // from the system code page, joined into one string.
        seen = charSet + encoding;
        transfer = TTransfer::bit8;
        encoding = 'B';
        charSet = "KOI8-R";
    };
    const Lines lines = job.HeaderLines();
    EXPECT_EQ(seen, "windows-1251Q");
    // The bytes are not converted to the new character set. The letter is the byte DF in code page
    // 1251, and DF in base64 is "3w=="; the hook changed only the label and the encoding.
    EXPECT_EQ(lines[0], "From: =?KOI8-R?B?3w==?= <delvorin@client.example>");
    EXPECT_EQ(lines[1], "Subject: USR =?KOI8-R?B?3w==?=");
}

// Names holds the part of the refusal that tells which field was at fault, so a refusal for some
// other reason does not pass.
struct Refusal {
    const char* Case;
    std::function<void(TIdMessage&)> Spoil;
    const char* Names;  // what the message must name
};

// A line break smuggled into any value must never open a header line of its own.
TEST(BuildHeaderBlock, RefusesValuesThatWouldBreakAHeaderLine) {
    // A break is tested as CR LF, as LF alone and as CR alone, since each could end a line for
    // some reader. Values with a zero byte are given with their length, because a plain literal
    // would stop at it: "<a", the zero byte and "b>" make 5 bytes.
    const Refusal cases[] = {
        {"subject CR LF", [](TIdMessage& m) { m.Subject = "Hello\r\nBcc: x@example.org"; }, "\"Subject\""},
        {"subject LF", [](TIdMessage& m) { m.Subject = "Hello\nBcc: x@example.org"; }, "\"Subject\""},
        {"subject CR", [](TIdMessage& m) { m.Subject = "Hello\rBcc"; }, "\"Subject\""},
        {"references NUL", [](TIdMessage& m) { m.References = std::string("<a\0b>", 5); }, "\"References\""},
        {"subject empty continuation", [](TIdMessage& m) { m.Subject = "a\r\n \r\nbody"; }, "\"Subject\""},
        {"subject trailing break", [](TIdMessage& m) { m.Subject = "a\r\n"; }, "\"Subject\""},
        {"cyrillic then break", [](TIdMessage& m) { m.Subject = W("Тема\r\nBcc: x"); }, "\"Subject\""},
        {"from address", [](TIdMessage& m) { m.From.Address = "a@example.org>\r\nBcc: <x@example.org"; }, "\"From\""},
        {"recipient", [](TIdMessage& m) { m.Recipients.Add().Address = "x@example.org\r\nBcc: y@example.org"; },
         "\"To\""},
        {"organization", [](TIdMessage& m) { m.Organization = "x\r\ny"; }, "\"Organization\""},
        {"references", [](TIdMessage& m) { m.References = "<r@x>\n"; }, "\"References\""},
        {"charset", [](TIdMessage& m) { m.CharSet = "koi8-r\"\r\nX-Evil: 1"; }, "\"Content-Type\""},
        {"transfer encoding", [](TIdMessage& m) { m.ContentTransferEncoding = "7bit\r\n\r\n"; },
         "\"Content-Transfer-Encoding\""},
        {"sender", [](TIdMessage& m) { m.Sender.Address = "s@x\r\nX: y"; }, "\"Sender\""},
        {"newsgroup", [](TIdMessage& m) { m.NewsGroups.Add(std::string("a\0b", 3)); }, "\"Newsgroups\""},
        {"extra line break", [](TIdMessage& m) { m.ExtraHeaders.Add("X-Mailer: a\r\nBcc: b"); }, "extra header"},
        {"extra empty line", [](TIdMessage& m) { m.ExtraHeaders.Add(""); }, "extra header"},
        {"extra blank line", [](TIdMessage& m) { m.ExtraHeaders.Add(" \t"); }, "extra header"},
        {"extra not a field", [](TIdMessage& m) { m.ExtraHeaders.Add("not a field"); }, "extra header"},
        {"extra no name", [](TIdMessage& m) { m.ExtraHeaders.Add(": value"); }, "extra header"},
        {"stored empty line", [](TIdMessage& m) { m.StoredHeaders.Add(""); }, "stored header"},
        {"stored first continuation", [](TIdMessage& m) { m.StoredHeaders.Add(" orphan"); }, "stored header"},
    };
    for (const Refusal& c : cases) {
        // Each case gets its own job, so the value spoiled in one cannot cause the refusal in the
        // next.
        MailTestJob job("Client");
        c.Spoil(job.Message);
        const std::string refusal = RefusalOf(job.Message);
        EXPECT_THAT(refusal, testing::StartsWith("Refused ")) << c.Case;
        EXPECT_THAT(refusal, testing::HasSubstr(c.Names)) << c.Case;
        // The refusal must not repeat the raw break or zero byte of the value, so the message
        // stays on one line wherever it is shown. The length 3 is given to keep the zero byte in
        // the searched set.
        EXPECT_EQ(refusal.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << c.Case;
    }
}

bool IsFieldOrContinuation(const std::string& line) {
    if (line.empty() || line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    // A continuation needs more than blanks, because a line of blanks alone could be taken for the
    // empty line that ends the header.
    if (line[0] == ' ' || line[0] == '\t') return line.find_first_not_of(" \t") != std::string::npos;
    const std::size_t colon = line.find(':');
    // No blank may stand before the colon: in "X-A: b" the colon is at 3 and the blank at 4, which
    // passes, while in "X A: b" the blank at 1 comes first. Without any blank the search gives
    // npos, which is greater than any position and passes too.
    return colon != std::string::npos && colon > 0 && line.find_first_of(" \t") > colon;
}

// Whatever byte a value holds, the block either refuses it or keeps to fields and continuations.
TEST(BuildHeaderBlock, EveryByteInEveryValueKeepsTheBlockWellFormed) {
    const std::function<void(TIdMessage&, const std::string&)> setters[] = {
        [](TIdMessage& m, const std::string& v) { m.Subject = v; },
        [](TIdMessage& m, const std::string& v) { m.From.Name = v; },
        [](TIdMessage& m, const std::string& v) { m.Organization = v; },
        [](TIdMessage& m, const std::string& v) { m.Recipients.Add() = TIdEMailAddressItem("x@example.org", v); },
        [](TIdMessage& m, const std::string& v) { m.References = v; },
    };
    int refused = 0;
    for (const auto& set : setters) {
        for (int b = 0; b < 256; ++b) {
            // Each byte is tried alone and among characters that are special in addresses, where
            // quoting, encoding and folding have more to do.
            for (const std::string& value : {std::string(1, static_cast<char>(b)), "a " + std::string(1, static_cast<char>(b)) + "\"(<b"}) {
                MailTestJob job("Client");
                set(job.Message, value);
                try {
                    for (const std::string& line : job.HeaderLines()) {
                        EXPECT_TRUE(IsFieldOrContinuation(line)) << "byte " << b << ": " << line;
                    }
                } catch (const EIdMessageException&) {
                    // Refusal is allowed for CR, LF and zero only, so a builder that turned away
                    // other bytes would fail here as well.
                    EXPECT_TRUE(b == '\r' || b == '\n' || b == 0) << "byte " << b;
                    ++refused;
                }
            }
        }
    }
    // Makes sure that the refusing path was taken at least once.
    EXPECT_GT(refused, 0);
}

TEST(BuildHeaderBlock, VeryLongValuesFoldWithoutLoss) {
    std::string name;
    // Runs through the bytes C0 to FF, the Cyrillic letters of code page 1251, without a single
    // blank at which to break.
    for (int i = 0; i < 3000; ++i) name += static_cast<char>(0xC0 + i % 64);
    MailTestJob job(name + " " + std::string(3000, 'x'));
    job.Message.Organization = std::string(5000, ',');
    const Lines lines = job.HeaderLines();
    for (const std::string& line : lines) {
        // Only the form is checked here, not the limit of 78, since the name ends in 3000 letters
        // that have no blank between them.
        EXPECT_TRUE(IsFieldOrContinuation(line)) << line;
        EXPECT_GE(WholeEncodedWords(line), 0) << line;
    }
    // Each of the 3000 Cyrillic letters takes three characters when encoded, 9000 in all. At 78 a
    // line that is at least 116 lines, and the name appears in both From and Subject.
    EXPECT_GT(lines.size(), 200u);
}

TEST(BuildHeaderBlock, AcceptsBreaksThatStayInsideTheirField) {
    MailTestJob job(W("Имя\r\nBcc: x"));  // inside an encoded run the break is encoded too
    // Replaces the subject made from the name, as a Cyrillic subject with such a break is refused
    // in the table above. This break is accepted because the next line starts with a tab and holds
    // text, so it still belongs to the subject.
    job.Message.Subject = "USR a\r\n\tb";
    job.Message.ExtraHeaders.Add("X-Note: one");
    // Accepted because an extra line stands before it to be continued; a continuation that comes
    // first is refused, as the stored " orphan" shows.
    job.Message.ExtraHeaders.Add("\ttwo");
    const Lines lines = job.HeaderLines();
    // The break is written as "=0D=0A" and the colon as "=3A", so "Bcc" cannot start a line. The
    // encoded run ends at the blank, and the "x" after it stays plain.
    EXPECT_EQ(lines[0], "From: =?windows-1251?Q?=C8=EC=FF=0D=0ABcc=3A?= x <delvorin@client.example>");
    EXPECT_EQ(lines[1], "Subject: USR a");
    EXPECT_EQ(lines[2], "\tb");
    EXPECT_EQ(lines.back(), "\ttwo");
}

}  // namespace
