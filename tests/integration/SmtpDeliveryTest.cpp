// The whole send against a real SMTP server (Debian's aiosmtpd on loopback), the received message
// read back by Python's email package.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "mail/IdAttachment.h"
#include "mail/IdText.h"
#include "smtp/IdSMTP.h"
#include "smtp/MessageFixtures.h"
#include "support/MailCheck.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"
#include "transport/IdException.h"

namespace {

// The letter as the update report makes it, in UTF-8 here and sent in Windows-1251.
const std::vector<std::string> LetterUtf8{
    "Отчёт о пополнении: Консультант +",
    ".начинается с точки",
    "..две точки",
    ".",
    "",
    std::string(72, 'x') + ".после мягкого переноса",
    "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ длинная строка",
    "Последняя строка",
};

// The seed is fixed, so each call starts the same sequence again: results of one size are equal,
// and a shorter result is the beginning of a longer one. RandomBytes(57) is the first 57 bytes of
// RandomBytes(58).
std::string RandomBytes(std::size_t size) {
    std::mt19937 random(20260105);
    std::string bytes(size, '\0');
    // One draw gives one byte, and the mask lets through the whole range from 0 to 255. Zero
    // bytes, CR and LF can therefore stand in an attachment, and the transfer has to bring them
    // back unchanged.
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Each test has its own fixture object and so its own scratch folder. A test starts its server
// first, connects a client to it, sends, drops the client, and only then reads what the server
// stored.
class RealServer : public testing::Test {
protected:
    // The attachment is made from a path, so the bytes are written to the scratch folder first.
    // The file has to stay there under this name, because ExpectReceived reads it again as the
    // expected content.
    std::unique_ptr<TIdMessage> LetterWith(const std::string& fileName, const std::string& bytes) {
        std::vector<std::string> body;
        // The body is converted line by line, so the letter goes out in Windows-1251 while
        // LetterUtf8 stays the UTF-8 original that ExpectReceived compares with.
        for (const std::string& line : LetterUtf8) body.push_back(base::W(line));
        auto message = smtptest::NewMessage(body);
        message->Subject = "USR " + base::W("Клиент 05.01.2026");
        TIdAttachment::Create(message->Parts, dir.Write(fileName, bytes));
        return message;
    }

    // The received message checked by the MIME reader: the letter text and the named attachment.
    void ExpectReceived(const std::string& path, const std::string& fileName) {
        // The expected text is UTF-8 with a plain LF after each line, the last one included. It is
        // compared with the decoded letter, not with the quoted-printable lines on the wire.
        std::string text;
        for (const std::string& line : LetterUtf8) text += line + "\n";
        // A copy under a name without "=", which the checker splits the name from the file at.
        const std::string bytes = dir.Write("expected-attachment.bin", support::ReadFileBytes(dir.File(fileName)));
        // Options and values alternate, and expected values go by file path, not inline. For the
        // name CONS"; x=y.usr the attachment value has "=" in the name and again before the path,
        // so the copy's plain file name keeps a further "=" from following the separator.
        const auto check = support::CheckMail(path, {"--text", dir.Write("expected.txt", text), "--attachment",
                                                     fileName + "=" + bytes, "--header",
                                                     "Subject=" + dir.Write("subject.txt", "USR Клиент 05.01.2026")});
        // An EXPECT does not end the test, so a caller's loop goes on to the other messages; the
        // checker's output says what differed.
        EXPECT_TRUE(check.Ok) << check.Output;
    }

    // Host, port and HELO name are set before ConnectToHost. Login data is not needed yet: the
    // tests set it on the connected client, since the login is made by SendMail.
    std::unique_ptr<TIdSMTP> Connect(const support::SmtpTestServer& server) {
        auto smtp = std::make_unique<TIdSMTP>();
        smtp->SetHost("127.0.0.1");
        smtp->SetPort(server.Port());
        smtp->HeloName = "client.test";
        smtp->ConnectToHost(4500);
        return smtp;
    }

    // The servers are locals of the test bodies and are given a folder in here, so this member
    // outlives them.
    support::ScratchDir dir;
};

// Four messages go over one connection with one set of login data. The envelope of each must still
// name the login, so the session has to stay logged in from one message to the next.
TEST_F(RealServer, TakesEveryAttachmentSizeAfterARequiredLogin) {
    support::SmtpTestServer server(dir.File("in"), {"engineer", "s3cret pass", true});
    // The sizes sit on the edges of base64. No bytes give no lines, 57 bytes give exactly 76
    // characters, which is one full line, and 58 bytes need a second line of four. The big file is
    // 3145729 bytes, that is 55188 full lines and 13 bytes, ending in "==".
    const std::vector<std::pair<std::string, std::string>> files{
        {"EMPTY.USR", ""},
        {"CONS0057.USR", RandomBytes(57)},
        {"CONS0058.USR", RandomBytes(58)},
        {"CONSBIG.USR", RandomBytes(3 * 1024 * 1024 + 1)},
    };
    auto smtp = Connect(server);
    // The schemes are read before any SendMail, so connecting alone must have fetched them from
    // the server's greeting exchange.
    EXPECT_GE(smtp->SupportedAuthSchemes.IndexOf("LOGIN"), 0);
    smtp->SetAuthenticationType(TAuthenticationType::atLogin);
    smtp->Username = "engineer";
    smtp->Password = "s3cret pass";
    for (const auto& [name, bytes] : files) {
        auto message = LetterWith(name, bytes);
        smtp->SendMail(*message);
    }
    // The client is destroyed here, which ends its session before the stored messages are counted.
    smtp.reset();

    const auto received = server.Messages();
    // This has to be an ASSERT: the loop indexes received by the position in files, and a shorter
    // list would be read past its end. The loop also relies on messages being listed in the order
    // they were sent.
    ASSERT_EQ(received.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first);
        ExpectReceived(received[i], files[i].first);
        EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(received[i]),
                  "mail-from sender@example.org\nrcpt-to engineer@example.org\nlogin engineer\n");
    }
}

// A quote in a file name is escaped where the name is announced, so the MIME reader gets the name
// back exactly, not a shorter name and a parameter of the server's choosing.
TEST_F(RealServer, AnnouncesAFileNameWithQuotesSoTheReaderGetsItBack) {
    support::SmtpTestServer server(dir.File("in"));
    // The quote stands in the middle, around the stem, and twice in a row. Sent without escaping,
    // the first name would read as filename="CONS" followed by a parameter x.
    const std::vector<std::string> names{"CONS\"; x=y.usr", "\"CONS\".usr", "CONS\"\".usr"};
    auto smtp = Connect(server);
    for (const std::string& name : names) {
        // All three attachments have the same 100 bytes, so only the name differs from one message
        // to the next.
        auto message = LetterWith(name, RandomBytes(100));
        smtp->SendMail(*message);
    }
    smtp.reset();

    const auto received = server.Messages();
    ASSERT_EQ(received.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ExpectReceived(received[i], names[i]);
    }
}

TEST_F(RealServer, TakesTheMessageWithoutLoginWhenNoneIsOffered) {
    // No login options are passed, so the server neither offers nor requires a login.
    support::SmtpTestServer server(dir.File("in"));
    auto smtp = Connect(server);
    EXPECT_TRUE(smtp->SupportedAuthSchemes.Empty());
    smtp->SetAuthenticationType(TAuthenticationType::atLogin);  // not offered: no login is tried
    smtp->Username = "engineer";
    // Password stays unset. Were a login tried all the same, the server would have no scheme for
    // it and the send could not end normally.
    auto message = LetterWith("CONS0001.USR", RandomBytes(4000));
    smtp->SendMail(*message);
    smtp.reset();

    const auto received = server.Messages();
    ASSERT_EQ(received.size(), 1u);
    ExpectReceived(received[0], "CONS0001.USR");
    // The login line is there even without a login, with nothing after the space.
    EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(received[0]),
              "mail-from sender@example.org\nrcpt-to engineer@example.org\nlogin \n");
}

// What the server stores is the message as sent with the transparency dots taken off again: it must
// be the system's message byte for byte.
TEST_F(RealServer, ReceivesTheSystemLayoutByteForByte) {
    // The tests above compare what a MIME reader makes of the letter; this one compares raw bytes,
    // so it also catches changes in header order, line breaks and folding that a reader would
    // accept.
    support::SmtpTestServer server(dir.File("in"));
    auto message = smtptest::NewMessage({base::W("Привет"), ".dot", "..", "", std::string(72, 'x') + ".end"});
    // 58 letters "A" make one full base64 line and one letter over, so both the full line and the
    // padded last one are in the layout.
    TIdAttachment::Create(message->Parts, dir.Write("CONS0001.USR", std::string(58, 'A')));
    auto smtp = Connect(server);
    smtp->SendMail(*message);
    smtp.reset();

    const auto received = server.Messages();
    ASSERT_EQ(received.size(), 1u);
    const std::string all = support::ReadFileBytes(received[0]);
    // The first empty line ends the header. The header keeps the CRLF of its last field, by end +
    // 2, and the rest then begins with the CRLF of the empty line itself, which is why layout
    // starts with an empty string.
    const std::size_t end = all.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    const std::string header = all.substr(0, end + 2);
    // Date and boundary are compared literally, so the fixture message must have fixed values for
    // both.
    EXPECT_EQ(header,
              "From: \"Sender\" <sender@example.org>\r\n"
              "Subject: USR test\r\n"
              "To: engineer@example.org\r\n"
              "Content-Type: multipart/mixed; boundary=\"" + smtptest::Mixed + "\"\r\n"
              "MIME-Version: 1.0\r\n"
              "Date: Mon, 5 Jan 2026 00:00:00 +0300\r\n"
              "X-Priority: 3\r\n"
              "X-Library: Delvorin 1.3.5\r\n");
    // Three letters "AAA" encode to "QUFB", so 19 groups are 57 bytes and 76 characters. The 58th
    // "A" becomes "QQ==" on the next line.
    std::string base64;
    for (int i = 0; i < 19; ++i) base64 += "QUFB";
    const std::string boundary = "--" + smtptest::Mixed;
    // The dots to watch are ".dot", ".." and ".end". The last begins a line only because the soft
    // break falls after the 72 characters "x", so dots must be doubled after the encoding, not
    // before. Doubling too few or too many would show here.
    const std::vector<std::string> layout{"",
                                          "This is a multi-part message in MIME format",
                                          "",
                                          boundary,
                                          "Content-Type: text/plain; charset=windows-1251",
                                          "Content-Transfer-Encoding: quoted-printable",
                                          "",
                                          "=CF=F0=E8=E2=E5=F2",
                                          ".dot",
                                          "..",
                                          "",
                                          std::string(72, 'x') + "=",
                                          ".end",
                                          "",
                                          boundary,
                                          "Content-Type: application/octet-stream;",
                                          "        name=\"CONS0001.USR\"",
                                          "Content-Transfer-Encoding: base64",
                                          "Content-Disposition: attachment;",
                                          "        filename=\"CONS0001.USR\"",
                                          "",
                                          base64,
                                          "QQ==",
                                          "",
                                          boundary + "--"};
    // Each line gets CRLF, the closing boundary too, so the message must end with a line break.
    std::string expected;
    for (const std::string& line : layout) expected += line + "\r\n";
    EXPECT_EQ(all.substr(end + 2), expected);
}

// The other layouts must read as sound MIME too: text parts in an alternative body inside a related
// one, beside an attachment.
TEST_F(RealServer, TakesTextPartsInARelatedBodyAsSoundMime) {
    support::SmtpTestServer server(dir.File("in"));
    // This body must stay out of the letter, as the expected text below has only the lines of the
    // plain part.
    auto message = smtptest::NewMessage({"not written"});
    base::TStringList plain;
    plain.Add(base::W("Текст части"));
    plain.Add(base::W(".точка"));
    base::TStringList html;
    html.Add("<p>html</p>");
    TIdText::Create(message->Parts, &plain).SetContentType("text/plain; charset=windows-1251");
    TIdText::Create(message->Parts, &html).SetContentType("text/html");
    TIdAttachment& picture = TIdAttachment::Create(message->Parts, dir.Write("logo.bin", RandomBytes(300)));
    // Content-ID is the name by which HTML can refer to another part of a related body. The HTML
    // here makes no such reference; only the structure is tried.
    picture.ExtraHeaders.Add("Content-ID: <logo>");
    auto smtp = Connect(server);
    smtp->SendMail(*message);
    smtp.reset();

    const auto received = server.Messages();
    ASSERT_EQ(received.size(), 1u);
    // The text ends in an empty line after ".точка", which belongs to the expected result. The
    // HTML part's content is not compared. The file's path is passed directly, as "logo.bin" has
    // no "=" in it.
    const auto check = support::CheckMail(
        received[0], {"--text", dir.Write("expected.txt", "Текст части\n.точка\n\n"), "--attachment",
                      "logo.bin=" + dir.File("logo.bin")});
    EXPECT_TRUE(check.Ok) << check.Output;
}

TEST_F(RealServer, RefusesAWrongPasswordBeforeTheTransaction) {
    support::SmtpTestServer server(dir.File("in"), {"engineer", "right", true});
    // Connecting succeeds whatever the password is, so the refusal must come out of SendMail.
    auto smtp = Connect(server);
    smtp->SetAuthenticationType(TAuthenticationType::atLogin);
    smtp->Username = "engineer";
    smtp->Password = "wrong";
    auto message = LetterWith("CONS0001.USR", "abc");
    // Only a refusal by reply code is caught. An error of another type, such as a lost connection,
    // leaves the test and fails it.
    try {
        smtp->SendMail(*message);
        FAIL() << "accepted";
    } catch (const EIdProtocolReplyError& e) {
        // 535 is SMTP's reply to credentials that are not valid.
        EXPECT_EQ(e.ReplyCode(), 535);
    }
    EXPECT_FALSE(smtp->LoginDone);
    smtp.reset();
    // With no message stored and LoginDone still false, the send ended at the login, before any
    // letter was handed over.
    EXPECT_TRUE(server.Messages().empty());
}

}  // namespace
