/*
 * Runs delivery::SendUsrMail from job to wire, mostly over loopback: against a server that stores
 * what it receives, against a scripted peer that follows the dialogue step by step, and against a
 * handler that replaces the socket. The fixture supplies a complete job and the seams, and a test
 * changes just what it examines. Success is judged by the stored message or the script; failure by
 * the exception, often also by whether IsTransientMailFailure calls it worth a retry. With a
 * scripted peer, Finish() comes after the send and must return an empty string.
 */
#include "delivery/MailJob.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "delivery/MailFailure.h"
#include "platform/Locale.h"
#include "support/FailingHandler.h"
#include "support/FakeNameLookup.h"
#include "support/LoopbackListeners.h"
#include "support/MailCheck.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPeer.h"
#include "support/SmtpTestServer.h"
#include "support/SmtpTranscript.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdException.h"
#include "transport/IdStack.h"

namespace {

using delivery::SendUsrMail;
using delivery::UsrMail;

// The machines the tool serves: a Russian locale with the Cyrillic code page and dotted dates.
const platform::LocaleInfo Russian = platform::LocaleFromName("ru_RU.UTF-8");

// A K+ folder's usage file: binary bytes, every value once.
std::string UsageFileBytes() {
    // Forty passes over 0 to 255 give 10240 bytes. They include NUL and also CR and LF standing
    // apart from each other, so an attachment treated as text on its way would no longer compare
    // equal.
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
}

// A local time and its offset east of UTC.
class WallClock final : public platform::Clock {
public:
    // Bias counts the minutes to add to local time to reach UTC, so its sign is the reverse of the
    // offset: 180 minutes east is stored as -180.
    WallClock(base::TDateTime now, int offsetMinutesEast) : now_(now) { zone_.Bias = -offsetMinutesEast; }
    base::TDateTime Now() const override { return now_; }
    platform::TimeZoneInfo TimeZone() const override { return zone_; }

private:
    base::TDateTime now_;
    platform::TimeZoneInfo zone_;
};

// The dialogue up to the mail transaction, as this machine introduces itself.
std::string Greeting() {
    // In these scripts "S:" lines are the server's and "C:" lines are what the client has to send.
    // The host name is asked for at run time because EHLO carries the name of the machine running
    // the test. The 250 reply has no AUTH line, so a client greeted this way is offered no login.
    return "S: 220 test ready\nC: EHLO " + TIdStack::LocalHostName() + "\nS: 250 test\n";
}

class MailJob : public testing::Test {
protected:
    // Returns a fresh job by value, so a test can change fields without touching another's. Texts
    // wrapped in base::W are code-page bytes, not the UTF-8 of the source.
    UsrMail Job() const {
        UsrMail mail;
        mail.Lines.Add(base::W("Пополнение прошло успешно"));
        mail.Lines.Add("");
        // SMTP ends a message with a line holding a single dot, so a sender doubles a leading dot
        // and the receiver removes one. The line shows whether both happen.
        mail.Lines.Add(".a line that starts with a dot");
        mail.DateText = "21.06.2010";
        mail.ClientName = base::W("ООО Ромашка_21.06.2010");
        mail.Sender = "kplus@example.org";
        mail.Recipient = "engineer@example.org";
        mail.Server = "127.0.0.1";
        mail.Subject = base::W("USR ООО Ромашка_21.06.2010");
        mail.AttachPath = usr_;
        mail.Attach = true;
        return mail;
    }
    // Fixes the locale so that results do not depend on the machine's settings. The other seams
    // keep their defaults, and a test that needs a clock, a handler or a shorter read time-out
    // sets it on the returned copy.
    delivery::MailJobSeams Seams(int port) const {
        delivery::MailJobSeams seams;
        seams.Port = static_cast<std::uint16_t>(port);
        seams.Locale = Russian;
        return seams;
    }
    // What a mail reader must show for our code-page bytes: the Cyrillic text itself.
    std::string AsRead(const std::string& name, const std::string& bytes) const {
        // The result is the path of the written file, not the text: the mail check is given its
        // expected values as files.
        return dir_.Write(name, base::Cp1251ToUtf8(bytes));
    }
    static std::string Eml(const std::string& path) { return support::ReadFileBytes(path); }

    // Must stay declared before usr_, whose initializer already writes into this folder.
    support::ScratchDir dir_;
    std::string usr_ = dir_.Write("CONS0001.USR", UsageFileBytes());
};

TEST_F(MailJob, SendsTheLetterWithTheUsageFileToARealServer) {
    support::SmtpTestServer server(dir_.File("in"));
    SendUsrMail(Job(), Seams(server.Port()));

    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Nothing after "login " means that the client did not authenticate, as UseLogin was left
    // alone in the job.
    EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(messages[0]),
              "mail-from kplus@example.org\nrcpt-to engineer@example.org\nlogin \n");
    // Compares the message as a mail reader decodes it. The searches in the raw bytes below add
    // what decoding hides: that "USR " stays plain in the subject while the rest is Q-encoded, and
    // that the charset label is windows-1251.
    const auto check = support::CheckMail(
        messages[0],
        {"--text", AsRead("text.txt", base::W("Пополнение прошло успешно\r\n\r\n.a line that starts with a dot\r\n")),
         "--attachment", "CONS0001.USR=" + usr_,
         "--header", "Subject=" + AsRead("subject.txt", base::W("USR ООО Ромашка_21.06.2010")),
         "--header", "From=" + AsRead("from.txt", "\"" + base::W("ООО Ромашка_21.06.2010") + "\" <kplus@example.org>")});
    EXPECT_TRUE(check.Ok) << check.Output;
    const std::string eml = Eml(messages[0]);
    EXPECT_NE(eml.find("Subject: USR =?windows-1251?Q?"), std::string::npos) << eml.substr(0, 600);
    EXPECT_NE(eml.find("charset=windows-1251"), std::string::npos) << "the letter part's label";
}

TEST_F(MailJob, DateIsTheMomentOfSendingAndTheJobsDateStaysInNameAndSubject) {
    // A job of Monday the 21st, deferred, goes out on Wednesday afternoon.
    const WallClock wednesday(base::EncodeDate(2010, 6, 23) + base::EncodeTime(14, 5, 9, 0), 180);
    support::SmtpTestServer server(dir_.File("in"));
    delivery::MailJobSeams seams = Seams(server.Port());
    // The seams keep only a pointer, so the clock has to outlive the send.
    seams.Clock = &wednesday;
    UsrMail mail = Job();
    mail.DateText = "not a date";  // the field no longer dates the mail
    SendUsrMail(mail, seams);
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto check = support::CheckMail(
        messages[0], {"--header", "Date=" + dir_.Write("date.txt", "Wed, 23 Jun 2010 14:05:09 +0300"),
                      "--header", "Subject=" + AsRead("subject.txt", base::W("USR ООО Ромашка_21.06.2010"))});
    EXPECT_TRUE(check.Ok) << check.Output;
}

// Both rows carry the same valid name and password, so UseLogin alone decides whether they are
// used.
TEST_F(MailJob, LogsInOnlyWhenAsked) {
    struct Case {
        bool useLogin;
        std::string login;
    };
    for (const Case& c : {Case{true, "login user"}, Case{false, "login "}}) {
        // A new folder and server for each round keep the count of messages at one.
        support::ScratchDir in;
        support::SmtpTestServerOptions options;
        options.User = "user";
        options.Password = "secret";
        support::SmtpTestServer server(in.File("in"), options);
        UsrMail mail = Job();
        mail.UseLogin = c.useLogin;
        mail.Login = "user";
        mail.Password = "secret";
        SendUsrMail(mail, Seams(server.Port()));
        const auto messages = server.Messages();
        ASSERT_EQ(messages.size(), 1u);
        const std::string envelope = support::SmtpTestServer::EnvelopeOf(messages[0]);
        // The added line break makes the second row strict: "login " alone would also be found in
        // "login user", but "login \n" matches only when no name follows.
        EXPECT_NE(envelope.find(c.login + "\n"), std::string::npos)
            << "asked " << c.useLogin << ":\n" << envelope;
    }
}

// Asks for a login although the greeting advertises none. The script has no AUTH step, so the
// client has to go straight to the transaction and close with QUIT.
TEST_F(MailJob, NoLoginWhenTheServerOffersNoneAndQuitAtTheEnd) {
    testsupport::ScriptedPeer peer(Greeting() + testsupport::SmtpTransaction("kplus@example.org") +
                                   testsupport::SmtpQueuedAndQuit);
    UsrMail mail = Job();
    mail.UseLogin = true;
    mail.Login = "user";
    mail.Password = "secret";
    SendUsrMail(mail, Seams(peer.Port()));
    EXPECT_EQ(peer.Finish(), "");
}

// The Message-ID of a received message, or empty.
std::string MessageIdOf(const std::string& eml) {
    // The leading line break ties the match to the start of a header line, so the same words
    // inside another line are not taken for the header.
    const std::string head = "\r\nMessage-ID: ";
    const std::size_t at = eml.find(head);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + head.size();
    // If no line break follows, find returns npos, the count becomes huge, and substr simply takes
    // the rest.
    return eml.substr(from, eml.find("\r\n", from) - from);
}

TEST_F(MailJob, EveryMessageHasAMessageIdOfItsOwnAtTheSendersDomain) {
    support::SmtpTestServer server(dir_.File("in"));
    SendUsrMail(Job(), Seams(server.Port()));
    SendUsrMail(Job(), Seams(server.Port()));
    // The letter sent on its own goes through another entry point, which must give its mail an id
    // as well.
    delivery::SendLetter(Job(), Seams(server.Port()));
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 3u);
    std::vector<std::string> ids;
    for (const std::string& path : messages) {
        const std::string id = MessageIdOf(Eml(path));
        // The length is 1 + 32 + 13 = 46: the opening bracket, 32 lowercase hex digits and
        // "@example.org>". The digits fill positions 1 to 32, so the first character that is not
        // one must be at 33.
        EXPECT_EQ(id.size(), 1 + 32 + std::string("@example.org>").size()) << id;
        EXPECT_EQ(id.front(), '<');
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), 33u) << id;
        EXPECT_EQ(id.substr(33), "@example.org>");
        ids.push_back(id);
    }
    // Three ids make three pairs, so comparing each pair makes the order of the stored messages
    // irrelevant.
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

// Names and passwords typed in the code page reach the server as UTF-8, whichever mechanism logs in.
TEST_F(MailJob, LogsInWithTheNameAndPasswordInUtf8) {
    struct Case {
        const char* what;
        std::string offered;  // the EHLO reply's AUTH line
        std::string login;    // what the client must send
    };
    // The first row lists LOGIN ahead of PLAIN and still expects PLAIN, so the client's preference
    // counts and not the server's order. The second leaves only LOGIN, where name and password
    // travel in separate steps.
    const Case cases[] = {
        {"PLAIN preferred", "AUTH LOGIN PLAIN", testsupport::SmtpPlainLogin("ANC/0L7Qu9GM0LfQvtCy0LDRgtC10LvRjADQodC10LrRgNC10YItNDI=")},
        {"LOGIN else", "AUTH LOGIN",
         "C: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\nC: 0L/QvtC70YzQt9C+0LLQsNGC0LXQu9GM\nS: 334 UGFzc3dvcmQ6\n"
         "C: 0KHQtdC60YDQtdGCLTQy\nS: 235 ok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Greeting() does not fit here because its 250 reply is already the last line. "250-"
        // announces a further line and "250 " ends the reply, here with the AUTH offer.
        testsupport::ScriptedPeer peer("S: 220 test ready\nC: EHLO " + TIdStack::LocalHostName() + "\nS: 250-test\nS: 250 " +
                                       c.offered + "\n" +
                                       testsupport::SmtpTransaction("kplus@example.org", {"engineer@example.org"}, c.login) +
                                       testsupport::SmtpQueuedAndQuit);
        UsrMail mail = Job();
        mail.UseLogin = true;
        mail.Login = base::W("пользователь");
        mail.Password = base::W("Секрет-42");
        SendUsrMail(mail, Seams(peer.Port()));
        EXPECT_EQ(peer.Finish(), "");
    }
}

TEST_F(MailJob, ACyrillicPasswordLogsInToARealServer) {
    support::SmtpTestServerOptions options;
    // The server's name and password are UTF-8 literals while the job below holds code-page bytes,
    // so the two agree only if the client converts before logging in.
    options.User = "пользователь";
    options.Password = "Секрет-42";
    options.AuthRequired = true;
    support::SmtpTestServer server(dir_.File("in"), options);
    UsrMail mail = Job();
    mail.UseLogin = true;
    mail.Login = base::W("пользователь");
    mail.Password = base::W("Секрет-42");
    SendUsrMail(mail, Seams(server.Port()));
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(support::SmtpTestServer::EnvelopeOf(messages[0]).find("login пользователь\n"), std::string::npos);
}

// The message is the server's once the text is accepted: whatever QUIT meets, the job has sent it.
TEST_F(MailJob, AnythingAfterQuitLeavesTheMailSent) {
    // Four ways for QUIT to go: a proper 221, a closed connection, an error reply, and silence for
    // 500 ms.
    for (const char* afterQuit : {"S: 221 bye\n!eof\n", "!close\n", "S: 500 what\n!eof\n", "!stall 500\n!eof\n"}) {
        SCOPED_TRACE(afterQuit);
        testsupport::ScriptedPeer peer(Greeting() + testsupport::SmtpTransaction("kplus@example.org") +
                                       "S: 250 2.0.0 queued as 1234\nC: QUIT\n" + afterQuit);
        delivery::MailJobSeams seams = Seams(peer.Port());
        // Shorter than the 500 ms stall, so in that round the client's wait runs out before the
        // peer moves on.
        seams.ReadTimeoutMs = 300;
        // The returned reply is the one to the message text, with its code, whatever came after
        // it.
        EXPECT_EQ(SendUsrMail(Job(), seams).Reply, "250 2.0.0 queued as 1234");
        EXPECT_EQ(peer.Finish(), "");
    }
}

TEST_F(MailJob, AServerOfferingNoMechanismOfOursIsRefusedBeforeTheTransaction) {
    // The script goes from the EHLO reply directly to the end of the stream, so a MAIL, an AUTH or
    // even a QUIT would break it.
    testsupport::ScriptedPeer peer("S: 220 test ready\nC: EHLO " + TIdStack::LocalHostName() +
                                   "\nS: 250-test\nS: 250 AUTH CRAM-MD5 GSSAPI\n!eof\n");
    UsrMail mail = Job();
    mail.UseLogin = true;
    mail.Login = "user";
    mail.Password = "secret";
    try {
        SendUsrMail(mail, Seams(peer.Port()));
        // FAIL() returns from the test function instead of throwing, so the handler below does not
        // catch it and the final check is skipped.
        FAIL() << "no error";
    } catch (const EIdSMTPNoLoginMechanism& e) {
        // The error carries the mechanisms as the server listed them, without the word AUTH.
        EXPECT_EQ(e.Offered(), "CRAM-MD5 GSSAPI");
        EXPECT_FALSE(delivery::IsTransientMailFailure(e));
    }
    EXPECT_EQ(peer.Finish(), "");
}

TEST_F(MailJob, TwoRecipientsAndNoAttachment) {
    support::SmtpTestServer server(dir_.File("in"));
    UsrMail mail = Job();
    // One text with two addresses must become two RCPT commands in a single transaction, and the
    // display name "Two" must not reach the envelope.
    mail.Recipient = "one@example.org, Two <two@example.org>";
    mail.Attach = false;
    SendUsrMail(mail, Seams(server.Port()));
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(messages[0]),
              "mail-from kplus@example.org\nrcpt-to one@example.org\nrcpt-to two@example.org\nlogin \n");
    const std::string eml = Eml(messages[0]);
    EXPECT_EQ(eml.find("multipart"), std::string::npos) << "a plain text message";
    EXPECT_NE(eml.find(base::W("Пополнение прошло успешно") + "\r\n\r\n.a line that starts with a dot\r\n"),
              std::string::npos)
        << "the letter's bytes as they are, the doubled leading dot undone";
}

TEST_F(MailJob, MissingUsageFileFailsWhileWritingAndNothingArrives) {
    support::SmtpTestServer server(dir_.File("in"));
    UsrMail mail = Job();
    // Attach is still true, so the empty path is really opened and fails there, as it would for a
    // file that has disappeared.
    mail.AttachPath = "";
    try {
        SendUsrMail(mail, Seams(server.Port()));
        FAIL() << "no error";
    } catch (const base::EFOpenError& e) {
        // rfind with position 0 can match only at the start, so it tests a prefix; the rest of the
        // message is left open.
        EXPECT_EQ(e.Message().rfind("Cannot open file \"\". ", 0), 0u) << e.Message();
        EXPECT_FALSE(delivery::IsTransientMailFailure(e));
    }
    // The message text was begun but not finished, so the server must not have stored a fragment
    // as mail.
    EXPECT_TRUE(server.Messages().empty());
}

TEST_F(MailJob, MissingUsageFileFailsAfterDataIsAcceptedAndNoQuitFollows) {
    // SmtpTransactionToData brings the dialogue to the point where the message text may flow. The
    // script then waits for the attachment's header and expects the stream to end, so neither a
    // closing dot nor QUIT may be sent after the file error.
    testsupport::ScriptedPeer peer(Greeting() + testsupport::SmtpTransactionToData("kplus@example.org") + R"(
        # The header block, the letter and the attachment's own header go out before the file is opened.
        !until Content-Disposition: attachment;
        !expect \x20\x20\x20\x20\x20\x20\x20\x20filename=""\r\n\r\n
        !eof
    )");
    UsrMail mail = Job();
    mail.AttachPath = "";
    EXPECT_THROW(SendUsrMail(mail, Seams(peer.Port())), base::EFOpenError);
    EXPECT_EQ(peer.Finish(), "");
}

// A transport that is gone once the introduction's reply has been read, without an error of its own.
class GoneAfterIntroduction final : public testsupport::FailingHandler {
public:
    // Two replies are queued, the greeting and the answer to the introduction, and nothing for a
    // later command.
    GoneAfterIntroduction() { Receives = {{"220 ready\r\n"}, {"250 ok\r\n"}}; }
    void ConnectSocket(const std::string& host, int port, int timeout, const std::string& ip, int boundPort) override {
        // The base class goes first: if it throws, connected_ stays false and the handler never
        // claims to be open.
        FailingHandler::ConnectSocket(host, port, timeout, ip, boundPort);
        connected_ = true;
    }
    // Open only as long as a reply is left to read. Once the second one is taken the connection
    // counts as gone, although no call has failed.
    bool Connected() const override { return connected_ && !Receives.empty(); }

private:
    bool connected_ = false;
};

TEST_F(MailJob, ConnectionNotOpenAfterTheIntroductionIsAFailure) {
    GoneAfterIntroduction socket;
    delivery::MailJobSeams seams = Seams(25);
    seams.IOHandler = &socket;
    try {
        SendUsrMail(Job(), seams);
        FAIL() << "returned as if sent";
    } catch (const base::Exception& e) {
        // Returning normally would report an unsent mail as sent. An exception is required, and it
        // has to be one that lets the job be tried again.
        EXPECT_TRUE(delivery::IsTransientMailFailure(e)) << e.Message();
    }
    // Shows that the loss was noticed before the transaction, not through a failed command within
    // it.
    EXPECT_EQ(socket.Sent.find("MAIL FROM"), std::string::npos) << socket.Sent;
}

TEST_F(MailJob, ServerLeavingWhileTheMessageIsSentIsWorthAnotherTry) {
    testsupport::ScriptedPeer peer(Greeting() + testsupport::SmtpTransactionToData("kplus@example.org") + "!close\n");
    try {
        SendUsrMail(Job(), Seams(peer.Port()));
        FAIL() << "no error";
    } catch (const base::Exception& e) {
        // A graceful close, a reset or a send after the close, as the peer's packets happen to
        // arrive: each one is the server gone, not a refusal.
        EXPECT_TRUE(delivery::IsTransientMailFailure(e)) << e.Message();
    }
    EXPECT_EQ(peer.Finish(), "");
}

// The expected message of a refused command is the reply's text without its code but with its line
// end: "550 5.1.1 no such user" gives "5.1.1 no such user\r\n".
struct DialogueCase {
    const char* what;
    std::string script;  // after the greeting
    std::string message;  // of the error
    bool transient;
    friend void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.what; }
};

// MailJob already derives from testing::Test. TestWithParam would bring in a second copy of that
// base, so only the parameter interface is added.
class MailJobDialogue : public MailJob, public testing::WithParamInterface<DialogueCase> {};

TEST_P(MailJobDialogue, FailureLeavesWithItsMessageAndNoQuit) {
    testsupport::ScriptedPeer peer(Greeting() + GetParam().script);
    UsrMail mail = Job();
    delivery::MailJobSeams seams = Seams(peer.Port());
    // Well below the 1500 ms for which the last row's peer stays quiet, so that row ends in a read
    // time-out.
    seams.ReadTimeoutMs = 300;
    try {
        SendUsrMail(mail, seams);
        FAIL() << "no error";
    } catch (const base::Exception& e) {
        EXPECT_EQ(e.Message(), GetParam().message);
        EXPECT_EQ(delivery::IsTransientMailFailure(e), GetParam().transient);
    }
    EXPECT_EQ(peer.Finish(), "");
}

// The scripts begin with RSET because the client sends it ahead of MAIL. None contains QUIT: after
// a failure the client has to drop the connection without it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailJobDialogue,
    testing::Values(
        DialogueCase{"refused recipient",
                     "C: RSET\nS: 250 ok\nC: MAIL FROM:<kplus@example.org>\nS: 250 ok\n"
                     "C: RCPT TO:<engineer@example.org>\nS: 550 5.1.1 no such user\n!eof\n",
                     "5.1.1 no such user\r\n", false},
        DialogueCase{"greylisted", "C: RSET\nS: 250 ok\nC: MAIL FROM:<kplus@example.org>\nS: 451 4.7.1 try later\n!eof\n",
                     "4.7.1 try later\r\n", true},
        DialogueCase{"closed mid-dialogue", "C: RSET\nS: 250 ok\nC: MAIL FROM:<kplus@example.org>\n!close\n",
                     "Connection Closed Gracefully.", true},
        DialogueCase{"server goes quiet", "C: RSET\nS: 250 ok\nC: MAIL FROM:<kplus@example.org>\n!stall 1500\n",
                     "Read Timeout", true}));

// Takes one job through three stages of connecting: no address for the name, an address whose port
// refuses, and a listener that does not answer. Each must surface as its own exception type with
// its own message.
TEST_F(MailJob, ConnectionFailuresPassUnchanged) {
    testsupport::FakeNameLookup names;
    // Declared after names, so it is destroyed first and does not outlive the table it refers to.
    TIdScopedNameLookup scoped(names);
    UsrMail mail = Job();
    mail.Server = "mail.example.invalid";
    try {
        SendUsrMail(mail, Seams(25));
        FAIL() << "no error";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.Message(), "Socket Error # 11001\r\nHost not found.");
    }

    // Adding the address while the lookup is in use moves the same job past name resolution.
    names.Addresses["mail.example.invalid"] = {"127.0.0.1"};
    const testsupport::RefusingPort refusing;
    try {
        SendUsrMail(mail, Seams(refusing.Port()));
        FAIL() << "no error";
    } catch (const EIdConnectException& e) {
        EXPECT_EQ(e.Message(), "Socket Error # 10061\r\nConnection refused.");
        EXPECT_TRUE(delivery::IsTransientMailFailure(e));
    }

    // With the listener's queue full the connection is neither accepted nor refused, so only the
    // client's own time limit can end the attempt.
    const testsupport::FullBacklogListener silent;
    const auto start = std::chrono::steady_clock::now();
    try {
        SendUsrMail(mail, Seams(silent.Port()));
        FAIL() << "no error";
    } catch (const EIdConnectTimeout& e) {
        EXPECT_EQ(e.Message(), "Connect timed out.");
        EXPECT_TRUE(delivery::IsTransientMailFailure(e));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the client really waited instead of failing at once, and the
    // upper one that it gave up by itself. The margins leave room for timer and scheduling delays.
    EXPECT_GE(took, std::chrono::milliseconds(4400));
    EXPECT_LT(took, std::chrono::milliseconds(6000));
}

}  // namespace
