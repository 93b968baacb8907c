// The message writer on a real loopback connection: the peer records every line it receives.
#include "smtp/IdMessageClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessageException.h"
#include "mail/IdText.h"
#include "smtp/MessageFixtures.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPeer.h"

namespace {

using smtptest::AfterHeader;
using smtptest::Mixed;
using smtptest::NewMessage;
using Lines = std::vector<std::string>;

// The boundaries are fixed texts, not random ones, which lets the tests compare whole bodies line
// by line.
const std::string Related = "=_NextPart_2relrfksadvnqelvow3nerasdf";
const std::string Alternative = "=_NextPart_2altrfkelvosadvnqw3nerasdf";
const std::string Preamble = "This is a multi-part message in MIME format";

// The lines from the boundary to the end of an attachment's header. The first empty line belongs
// in front of the boundary and the last one closes the header, so callers add neither. An empty
// type leaves "Content-Type: ;".
Lines AttachmentHeader(const std::string& boundary, const std::string& name, const std::string& type = "application/octet-stream",
                       const std::string& transfer = "base64") {
    return {"",
            "--" + boundary,
            "Content-Type: " + type + ";",
            "        name=\"" + name + "\"",
            "Content-Transfer-Encoding: " + transfer,
            "Content-Disposition: attachment;",
            "        filename=\"" + name + "\"",
            ""};
}

Lines Join(std::initializer_list<Lines> pieces) {
    Lines all;
    for (const Lines& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// GoogleTest builds a new fixture for each test, so the counters start afresh there, but Write
// does not reset them. A test that writes more than once has to clear statuses or failure itself
// if it needs them for a single run; received is replaced on each run.
class MessageWriter : public testing::Test {
protected:
    // Writes the message on a fresh connection and returns every line the peer received. A failure
    // of the writer is kept in `failure` and the line "END" still follows it.
    Lines Write(TIdMessage& message, bool headersOnly = false) {
        // The peer takes lines until it reads END, so that line has to be sent even after a failed
        // write, or the script would not finish.
        testsupport::ScriptedPeer peer("!until END");
        {
            // The block ends the client's life, and with it the connection, before Finish is asked
            // for the peer's verdict.
            TIdMessageClient client;
            client.SetHost("127.0.0.1");
            client.SetPort(peer.Port());
            client.OnStatus = [this](TIdBaseComponent*, TIdStatus status, const std::string& text) {
                if (status == TIdStatus::hsStatusText) statuses.push_back(text);
            };
            client.OnWorkBegin = [this](TIdBaseComponent*, TWorkMode mode, std::int64_t) {
                if (mode == TWorkMode::wmWrite) ++workBegins;
            };
            // Each call overwrites the value, so what remains is the last count reported, the
            // total of the run.
            client.OnWork = [this](TIdBaseComponent*, TWorkMode mode, std::int64_t count) {
                if (mode == TWorkMode::wmWrite) workCount = count;
            };
            client.OnWorkEnd = [this](TIdBaseComponent*, TWorkMode mode) {
                if (mode == TWorkMode::wmWrite) ++workEnds;
            };
            client.ConnectToHost(0);
            try {
                client.WriteMessage(message, headersOnly);
            } catch (const base::Exception& e) {
                // The exception object is gone after this block, so its text and the two type
                // checks are stored as plain values for the tests.
                failure = e.Message();
                failureIsFileOpen = dynamic_cast<const base::EFOpenError*>(&e) != nullptr;
                failureIsMessage = dynamic_cast<const EIdMessageException*>(&e) != nullptr;
            }
            // Read while the client still exists and after any exception: 0 means that each write
            // bracket opened was also closed.
            workNestingAfter = client.WorkNesting(TWorkMode::wmWrite);
            client.WriteLine("END");
        }
        EXPECT_EQ(peer.Finish(), "");
        received = peer.Received();
        Lines lines = peer.ClientLines();
        // Drops the END line, which is not part of the message. The check matters because pop_back
        // on an empty vector is undefined.
        if (!lines.empty()) lines.pop_back();
        return lines;
    }

    // Returns the path so that a test can remove the file again. The writer opens the file only
    // when it comes to that part, not when the part is created.
    std::string Attach(TIdMessage& message, const std::string& name, const std::string& bytes) {
        const std::string path = dir.Write(name, bytes);
        TIdAttachment::Create(message.Parts, path);
        return path;
    }

    support::ScratchDir dir;
    std::vector<std::string> statuses;
    int workBegins = 0;
    int workEnds = 0;
    std::int64_t workCount = 0;
    // Starts at -1 so that a test cannot mistake "never written" for the balanced value 0.
    int workNestingAfter = -1;
    std::string failure;
    bool failureIsFileOpen = false;
    bool failureIsMessage = false;
    std::string received;
};

TEST_F(MessageWriter, WritesTheSystemMessageLineByLine) {
    auto message = NewMessage({"Hello engineer", ".dotted", ""});
    Attach(*message, "CONS0001.USR", std::string(58, 'A'));

    const Lines lines = Write(*message);

    // Base64 turns 3 bytes into 4 characters, so 57 of the 58 bytes make 19 groups, a full line of
    // 76 characters. The one byte left over gives "QQ==" on a line of its own.
    std::string full;
    for (int i = 0; i < 19; ++i) full += "QUFB";
    EXPECT_EQ(AfterHeader(lines),
              Join({{Preamble, "", "--" + Mixed, "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", "",
                     "Hello engineer", "..dotted", ""},
                    AttachmentHeader(Mixed, "CONS0001.USR"),
                    {full, "QQ==", "", "--" + Mixed + "--"}}));
    const Lines header = AfterHeader(lines, true);
    EXPECT_NE(std::find(header.begin(), header.end(),
                        "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkelvosadvnqw3nerasdf\""),
              header.end());
    EXPECT_NE(std::find(header.begin(), header.end(), "MIME-Version: 1.0"), header.end());
    EXPECT_EQ(statuses, Lines{"Encoding attachment"});

    // Read after the write: the part itself now carries the same type, transfer encoding and
    // disposition that went out in its header.
    auto& part = dynamic_cast<TIdAttachment&>(message->Parts[0]);
    EXPECT_EQ(part.ContentType(), "application/octet-stream");
    EXPECT_EQ(part.ContentTransfer(), "base64");
    EXPECT_EQ(part.ContentDisposition(), "attachment");
}

TEST_F(MessageWriter, SendsAnEightBitLetterQuotedPrintableUnderTheSystemCharset) {
    // The third line is cut after 72 characters by a soft break "=", which puts ".end" at the
    // start of a line on the wire. Its dot is doubled, so the dot rule has to be applied after the
    // quoted-printable encoding, not before.
    auto message = NewMessage({base::W("Привет, мир"), base::W(".точка"), std::string(72, 'x') + ".end"});
    Attach(*message, "E.USR", "");

    const Lines lines = Write(*message);

    EXPECT_EQ(AfterHeader(lines),
              Join({{Preamble, "", "--" + Mixed, "Content-Type: text/plain; charset=windows-1251",
                     "Content-Transfer-Encoding: quoted-printable", "", "=CF=F0=E8=E2=E5=F2, =EC=E8=F0",
                     "..=F2=EE=F7=EA=E0", std::string(72, 'x') + "=", "..end"},
                    AttachmentHeader(Mixed, "E.USR"),
                    {"", "--" + Mixed + "--"}}));
}

TEST_F(MessageWriter, WritesAPlainBodyAsItIsButForLeadingDots) {
    // Without attachments the letter goes out byte for byte, the 8-bit letters included, and the
    // header has no MIME-Version. The last element holds a line break and therefore counts as two
    // lines, the second with its dot doubled.
    auto message = NewMessage({".", "..x", " .", "", base::W("Ёлка"), "a\n.b"});

    const Lines lines = Write(*message);

    EXPECT_EQ(AfterHeader(lines), (Lines{"..", "...x", " .", "", base::W("Ёлка"), "a", "..b"}));
    EXPECT_EQ(statuses, Lines{"Encoding text"});
    const Lines header = AfterHeader(lines, true);
    EXPECT_TRUE(std::none_of(header.begin(), header.end(),
                             [](const std::string& l) { return l.rfind("MIME-Version", 0) == 0; }));
}

// Where a bare CR or LF stands on the wire, or "." alone, with its offset; empty when there is none.
std::string BareLineEnds(const std::string& wire) {
    std::string found;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        // A CR as the very last byte counts as bare too, since no LF can follow it. For "a\rb" the
        // result is " CR at 1".
        const bool bareCr = wire[i] == '\r' && (i + 1 == wire.size() || wire[i + 1] != '\n');
        const bool bareLf = wire[i] == '\n' && (i == 0 || wire[i - 1] != '\r');
        if (bareCr || bareLf) found += (bareCr ? " CR at " : " LF at ") + std::to_string(i);
        // The match starts at the CR in front of the dot, so the dot stands at i + 2. WriteMessage
        // does not send the closing dot of the data phase, so a lone dot found here came from the
        // message text.
        if (wire.compare(i, 5, "\r\n.\r\n") == 0) found += " lone dot at " + std::to_string(i + 2);
    }
    return found;
}

// A CR or LF inside a text line is a line break on the wire (CR LF, never a bare one), and each line
// it starts follows the dot rule, in every layout that writes text lines: a receiver that takes a
// bare CR as a line end must not see the data end early ("smuggling").
TEST_F(MessageWriter, ALineBreakInsideATextLineGoesOutAsCrLfWithItsDotDoubled) {
    struct Case {
        std::string line;
        std::string sent;
    };
    // The line's own end is added after any break inside it: "end\r" gives its text and then an
    // empty line, and "\n\n" gives three line ends. In the first case the dot stands alone between
    // two CRs and must arrive as "..", or it would end the data.
    const Case cases[] = {
        {"first\r.\rMAIL FROM:<x@example.net>", "first\r\n..\r\nMAIL FROM:<x@example.net>\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\n.b", "a\r\n..b\r\n"},
        {"end\r", "end\r\n\r\n"},
        {"\n\n", "\r\n\r\n\r\n"},
        {".\r\n.", "..\r\n..\r\n"},
    };
    // The order counts: layouts before UnencodedTextPart put the lines into the message body, the
    // ones from there on put them into a text part and leave the body empty.
    enum Layout { PlainBody, LetterBesideAttachment, NoEncode, UnencodedTextPart, QuotedPrintableTextPart };
    for (const Layout layout : {PlainBody, LetterBesideAttachment, NoEncode, UnencodedTextPart, QuotedPrintableTextPart}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("layout " + std::to_string(layout) + ", line " + testsupport::ScriptedPeer::Printable(c.line));
            auto message = NewMessage(layout < UnencodedTextPart ? std::vector<std::string>{"before", c.line}
                                                                 : std::vector<std::string>{});
            base::TStringList text;
            text.Add("before");
            text.Add(c.line);
            if (layout == LetterBesideAttachment) Attach(*message, "a.bin", "abc");
            if (layout == NoEncode) message->NoEncode = true;
            if (layout == UnencodedTextPart) TIdText::Create(message->Parts, &text).SetContentTransfer("8bit");
            // No transfer encoding is set here, so the writer falls back to quoted-printable for
            // the part.
            if (layout == QuotedPrintableTextPart) TIdText::Create(message->Parts, &text);

            Write(*message);

            EXPECT_EQ(failure, "");
            // The line "before" anchors the search, so the tested text is matched from the start
            // of a line and right after a known one.
            EXPECT_NE(received.find("\r\nbefore\r\n" + c.sent), std::string::npos)
                << testsupport::ScriptedPeer::Printable(received);
            EXPECT_EQ(BareLineEnds(received), "");
        }
    }
}

TEST_F(MessageWriter, AnEmptyBodyWritesNothingAfterTheHeaderBlock) {
    auto message = NewMessage();
    const Lines lines = Write(*message);
    ASSERT_FALSE(lines.empty());
    // The blank line that closes the header is still sent, and it is the last line of the message.
    EXPECT_EQ(lines.back(), "");
    EXPECT_TRUE(AfterHeader(lines).empty());
}

TEST_F(MessageWriter, HeadersOnlyStopsAfterTheBlankLine) {
    auto message = NewMessage({"body"});
    Attach(*message, "a.bin", "abc");
    const Lines lines = Write(*message, true);
    EXPECT_TRUE(AfterHeader(lines).empty());
    EXPECT_EQ(lines.back(), "");
    // Every line but the last, the blank one, belongs to the header, so neither the body nor the
    // attachment has left a trace.
    EXPECT_EQ(AfterHeader(lines, true).size(), lines.size() - 1);
}

TEST_F(MessageWriter, SeparatesAttachmentsByTwoEmptyLinesAndKeepsTheTypeOfACapitalBase64Empty) {
    auto message = NewMessage();
    Attach(*message, "a.bin", "abc");
    Attach(*message, "b.bin", "xyz");
    // In capitals the transfer encoding still selects base64, as "eHl6" shows, but the type gets
    // no default, and the header goes out as "Content-Type: ;". The first attachment, left alone,
    // gets both defaults.
    message->Parts[1].SetContentTransfer("BASE64");

    const Lines lines = Write(*message);

    EXPECT_EQ(AfterHeader(lines),
              Join({{Preamble, "", "--" + Mixed, "Content-Type: text/plain", "Content-Transfer-Encoding: 7bit", ""},
                    AttachmentHeader(Mixed, "a.bin"),
                    {"YWJj", ""},
                    AttachmentHeader(Mixed, "b.bin", "", "BASE64"),
                    {"eHl6", "", "--" + Mixed + "--"}}));
    EXPECT_EQ(statuses, (Lines{"Encoding attachment", "Encoding attachment"}));
}

TEST_F(MessageWriter, DoublesTheDotThatAUuencodedLineOfFourteenBytesBeginsWith) {
    auto message = NewMessage();
    message->SetAttachmentEncoding("UUE");
    // A uuencoded line starts with its length as the character 32 + n. For 14 bytes that is 46, a
    // dot, which at the start of a line falls under the dot rule.
    Attach(*message, "f.bin", std::string(14, 'z'));

    const Lines lines = Write(*message);

    const auto begin = std::find(lines.begin(), lines.end(), "begin 660 f.bin");
    // ASSERT rather than EXPECT, because the checks below read through the iterator and must not
    // run when the line was not found.
    ASSERT_NE(begin, lines.end());
    ASSERT_NE(begin + 1, lines.end());
    EXPECT_EQ(begin[1].substr(0, 2), "..");
    EXPECT_EQ(begin[2], "`");
    EXPECT_EQ(begin[3], "end");
}

TEST_F(MessageWriter, AMissingFileEndsTheMessageAfterItsPartHeader) {
    auto message = NewMessage({"text"});
    const std::string path = Attach(*message, "gone.usr", "abc");
    // The file exists when the part is created and is gone when the writer wants it, so the
    // failure comes in the middle of the message.
    std::filesystem::remove(path);

    const Lines lines = Write(*message);

    EXPECT_TRUE(failureIsFileOpen) << failure;
    const Lines body = AfterHeader(lines);
    const Lines expectedTail = AttachmentHeader(Mixed, "gone.usr");
    ASSERT_GE(body.size(), expectedTail.size());
    // The part header is already on the wire when opening the file fails, so the output ends with
    // it. The counters below show that the write bracket is closed even when an exception passes
    // through.
    EXPECT_EQ(Lines(body.end() - static_cast<long>(expectedTail.size()), body.end()), expectedTail);
    EXPECT_EQ(workBegins, 1);
    EXPECT_EQ(workEnds, 1);
    EXPECT_EQ(workNestingAfter, 0);
}

TEST_F(MessageWriter, ReportsTheBodyBytesAsWriteProgressInOneBracket) {
    auto message = NewMessage({"Hello"});
    Attach(*message, "a.bin", std::string(1000, 'q'));
    const Lines lines = Write(*message);
    EXPECT_EQ(workBegins, 1);
    EXPECT_EQ(workEnds, 1);
    std::size_t bodyBytes = 0;
    // Two bytes more for each line's CR LF. The header is not counted, and neither is END, which
    // is sent after the bracket has closed.
    for (const std::string& line : AfterHeader(lines)) bodyBytes += line.size() + 2;
    EXPECT_EQ(workCount, static_cast<std::int64_t>(bodyBytes));
}

TEST_F(MessageWriter, SendsANoEncodeMessageAsStoredButForLeadingDots) {
    auto message = NewMessage({".", "b"});
    // With NoEncode the stored headers replace the generated ones and the attachment is left out.
    // The dot rule still holds for the header lines, as ".odd: x" shows: they pass through the
    // same data phase as the body.
    message->NoEncode = true;
    message->StoredHeaders.Add("Subject: stored");
    message->StoredHeaders.Add(".odd: x");
    Attach(*message, "a.bin", "abc");

    const Lines lines = Write(*message);

    EXPECT_EQ(lines, (Lines{"Subject: stored", "..odd: x", "", "..", "b"}));
    EXPECT_TRUE(statuses.empty());
}

TEST_F(MessageWriter, WritesTwoTextPartsAsAMultipartBodyWithTheirDefaults) {
    // Once there are text parts, the message's own body is not sent. Its text is chosen so that it
    // would stand out in the expected lines.
    auto message = NewMessage({"not written"});
    base::TStringList first;
    for (const std::string& line : {std::string("plain"), std::string(".dot"), std::string(72, 'x') + ".x"}) first.Add(line);
    base::TStringList second;
    second.Add("<p>");
    second.Add(".x");
    TIdText::Create(message->Parts, &first);
    // The reference leads to the part held by the message, so the type and encoding set on it
    // below take effect in the write.
    TIdText& html = TIdText::Create(message->Parts, &second);
    html.SetContentType("text/html");
    html.SetContentTransfer("8bit");

    const Lines lines = Write(*message);

    const Lines expected{Preamble,
                         "",
                         "--" + Mixed,
                         "Content-Type: text/plain",
                         "Content-Transfer-Encoding: quoted-printable",
                         "",
                         "plain",
                         "..dot",
                         std::string(72, 'x') + "=",
                         "..x",
                         "",
                         "--" + Mixed,
                         "Content-Type: text/html",
                         "Content-Transfer-Encoding: 8bit",
                         "",
                         "<p>",
                         "..x",
                         "",
                         "--" + Mixed + "--"};
    EXPECT_EQ(AfterHeader(lines), expected);
    EXPECT_EQ(statuses, (Lines{"Encoding text", "Encoding text"}));
    EXPECT_EQ(message->Parts[0].ContentType(), "text/plain");
    EXPECT_EQ(message->Parts[0].ContentTransfer(), "quoted-printable");

    // The writer leaves the stored lines as they were, so a second run writes the same.
    EXPECT_EQ(dynamic_cast<TIdText&>(message->Parts[0]).TextLines, first);
    // The fixture still holds the status texts of the first run.
    statuses.clear();
    EXPECT_EQ(AfterHeader(Write(*message)), expected);
}

TEST_F(MessageWriter, WritesASingleTextPartAsTheMultipartBodyItsHeaderAnnounces) {
    auto message = NewMessage({"not written"});
    base::TStringList lines;
    lines.Add("only");
    // One text part is enough for a multipart body. The header names multipart/alternative, and
    // the body has to use the same boundary, or a reader would not find the part.
    TIdText::Create(message->Parts, &lines);

    const Lines written = Write(*message);

    const Lines header = AfterHeader(written, true);
    EXPECT_NE(std::find(header.begin(), header.end(),
                        "Content-Type: multipart/alternative; boundary=\"" + Mixed + "\""),
              header.end());
    EXPECT_EQ(AfterHeader(written),
              (Lines{Preamble, "", "--" + Mixed, "Content-Type: text/plain", "Content-Transfer-Encoding: quoted-printable",
                     "", "only", "", "--" + Mixed + "--"}));
}

TEST_F(MessageWriter, NestsTextPartsInARelatedBodyWithAttachments) {
    auto message = NewMessage({"not written"});
    base::TStringList one;
    one.Add("one");
    base::TStringList two;
    two.Add("two");
    TIdText::Create(message->Parts, &one);
    Attach(*message, "a.bin", "abc");
    message->Parts[1].ExtraHeaders.Add("Content-ID: <x>");
    // The parts are added as text, file, text, but both texts are written first, inside the nested
    // alternative section, and the file follows in the outer related one. The status texts below
    // appear in that written order.
    TIdText::Create(message->Parts, &two);

    const Lines lines = Write(*message);

    const Lines section{"Content-Type: text/plain", "Content-Transfer-Encoding: quoted-printable", ""};
    Lines attachment = AttachmentHeader(Related, "a.bin");
    // Goes in front of the last element, the blank line that closes the header. An extra header
    // line is sent after the standard ones.
    attachment.insert(attachment.end() - 1, "Content-ID: <x>");
    EXPECT_EQ(AfterHeader(lines),
              Join({{Preamble, "", "--" + Related, "Content-Type: multipart/alternative; ",
                     "        boundary=\"" + Alternative + "\"", "", "--" + Alternative},
                    section,
                    {"one", "", "", "--" + Alternative},
                    section,
                    {"two", "", "", "--" + Alternative + "--"},
                    attachment,
                    {"YWJj", "", "--" + Related + "--"}}));
    EXPECT_EQ(statuses, (Lines{"Encoding text", "Encoding text", "Encoding attachment"}));
}

TEST_F(MessageWriter, WritesAUuMessageAsBodyAndBeginEndBlocks) {
    auto message = NewMessage({"hi", ".x"});
    // A UU message has no boundaries or part headers: the body is followed by an empty line and
    // the begin/end block. The data line starts with "#", 32 + 3 for the three bytes of the file,
    // and "`" is the line of length zero before the end.
    message->SetEncoding(TIdMessageEncoding::meUU);
    Attach(*message, "f.bin", "abc");

    const Lines lines = Write(*message);

    EXPECT_EQ(AfterHeader(lines), (Lines{"hi", "..x", "", "begin 660 f.bin", "#86)C", "`", "end", ""}));
}

// On a Japanese system the letter goes out as ISO-2022-JP (the Windows code page never leaves), its
// leading dots doubled; with an attachment the converted bytes are the ones encoded and labelled.
TEST_F(MessageWriter, ConvertsTheLetterToIso2022JpOnAJapaneseSystem) {
    const std::string a = "\x82\xA0";              // HIRAGANA A in the Japanese code page
    const std::string jisA = "\x1B$B$\"\x1B(B";     // the same in ISO-2022-JP
    // Only the escape byte 0x1B lies outside printable ASCII here, so quoted-printable changes
    // that byte alone and leaves the rest of the sequence readable.
    const std::string qpA = "=1B$B$\"=1B(B";
    for (const bool withAttachment : {false, true}) {
        SCOPED_TRACE(withAttachment ? "with attachment" : "plain body");
        auto message = NewMessage({a, "." + a, "ascii"});
        message->UseLocale(platform::LocaleFromName("ja_JP.UTF-8"));
        if (withAttachment) Attach(*message, "j.bin", "");

        const Lines body = AfterHeader(Write(*message));

        if (!withAttachment) {
            EXPECT_EQ(body, (Lines{jisA, ".." + jisA, "ascii"}));
            continue;
        }
        // Stops the test before the range below could reach past the end of a shorter body.
        ASSERT_GE(body.size(), 10u);
        // Skips the preamble, the empty line and the boundary, then takes the seven lines from the
        // letter's type to the empty line after its text.
        EXPECT_EQ(Lines(body.begin() + 3, body.begin() + 10),
                  (Lines{"Content-Type: text/plain; charset=ISO-2022-JP", "Content-Transfer-Encoding: quoted-printable",
                         "", qpA, ".." + qpA, "ascii", ""}));
    }
}

TEST_F(MessageWriter, RefusesAFileNameThatWouldBreakThePartHeader) {
    auto message = NewMessage({"text"});
    Attach(*message, "bad\r\nX-Injected yes", "abc");

    const Lines lines = Write(*message);

    EXPECT_TRUE(failureIsMessage) << failure;
    // The name is refused before any piece of it is sent, unlike a missing file, which is noticed
    // only after the part header has gone out.
    EXPECT_EQ(received.find("X-Injected"), std::string::npos);
}

}  // namespace

// Found by fuzzing: a part's extra header line went out unchecked, so an empty one ended the part
// header early and one without a field name stood in it as a stray line.
TEST_F(MessageWriter, RefusesAPartHeaderLineThatIsNeitherAFieldNorAContinuation) {
    for (const std::string bad : {"", "\\", "   ", "no field name"}) {
        for (const bool attachment : {true, false}) {
            SCOPED_TRACE(testing::Message() << "line \"" << bad << "\", " << (attachment ? "attachment" : "text part"));
            auto message = NewMessage({"text"});
            if (attachment) Attach(*message, "CONS0001.USR", "abc");
            TIdMessagePart& part = attachment ? message->Parts[0] : TIdText::Create(message->Parts);
            // A valid line placed ahead of the bad one. Since it must not arrive either, the
            // writer has to check the extra lines before it sends the first of them, not one at a
            // time as it goes.
            part.ExtraHeaders.Add("X-Marker: before");
            part.ExtraHeaders.Add(bad);
            // All eight combinations share one fixture, and Write sets these two only on a
            // failure, so an earlier refusal would otherwise pass for this one.
            failure.clear();
            failureIsMessage = false;

            Write(*message);

            EXPECT_TRUE(failureIsMessage) << failure;
            EXPECT_EQ(received.find("X-Marker"), std::string::npos);
        }
    }
}
