// The real-server harness itself: it must deliver what it is sent and leave nothing running.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

#include "support/MailCheck.h"
#include "support/ScratchDir.h"
#include "support/SmtpTestServer.h"

namespace {

// Sends a line (none when empty) and reads one whole reply, multi-line replies included.
std::string Exchange(int fd, const std::string& line) {
    // An empty line sends nothing, which lets the caller read the greeting that the server sends
    // first.
    if (!line.empty()) {
        const std::string out = line + "\r\n";
        EXPECT_EQ(::send(fd, out.data(), out.size(), MSG_NOSIGNAL), static_cast<ssize_t>(out.size()));
    }
    std::string reply;
    std::size_t lineStart = 0;
    char c;
    // Reads one byte at a time, so that nothing after this reply is taken from the socket. A
    // closed connection or an error also ends the loop, and the caller gets what came so far.
    while (::recv(fd, &c, 1, 0) == 1) {
        reply += c;
        if (c != '\n') continue;
        // The last line of a reply has a blank after its three-digit code, earlier ones a hyphen:
        // "250-a" reads on, "250 b" stops. The length test keeps the index inside the current
        // line.
        if (reply.size() - lineStart >= 4 && reply[lineStart + 3] == ' ') break;
        lineStart = reply.size();
    }
    return reply;
}

TEST(SmtpTestServer, DeliversAMessageAndEndsWithItsOwner) {
    support::ScratchDir dir;
    int pid = -1;
    {
        support::SmtpTestServer server(dir.File("in"));
        pid = server.Pid();
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server.Port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(Exchange(fd, "").substr(0, 4), "220 ");
        EXPECT_EQ(Exchange(fd, "HELO me").substr(0, 4), "250 ");
        EXPECT_EQ(Exchange(fd, "MAIL FROM:<a@example.org>").substr(0, 4), "250 ");
        EXPECT_EQ(Exchange(fd, "RCPT TO:<b@example.org>").substr(0, 4), "250 ");
        EXPECT_EQ(Exchange(fd, "DATA").substr(0, 4), "354 ");
        // The text line ".dot" goes out with its leading dot doubled; the lone dot, ended by the
        // CRLF that Exchange adds, closes the data.
        EXPECT_EQ(Exchange(fd, "Subject: t\r\n\r\n..dot\r\n.").substr(0, 4), "250 ");
        ::close(fd);

        const auto messages = server.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(support::SmtpTestServer::EnvelopeOf(messages[0]),
                  "mail-from a@example.org\nrcpt-to b@example.org\nlogin \n");
        const std::string text = dir.Write("text.txt", ".dot\n");
        const auto check = support::CheckMail(messages[0], {"--text", text});
        EXPECT_TRUE(check.Ok) << check.Output;
        const auto wrong = support::CheckMail(messages[0], {"--text", dir.Write("other.txt", "dot\n")});
        EXPECT_FALSE(wrong.Ok);
    }
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for would still be found, so ESRCH shows it was reaped too.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
