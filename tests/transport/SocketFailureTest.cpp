// Socket failures that loopback cannot produce on demand, through a handler that fails as told.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/FailingHandler.h"
#include "transport/IdException.h"
#include "transport/IdTCPClient.h"

namespace {

using testsupport::FailingHandler;

// Gives each test a connected client whose input and output go through handler_. The client holds
// a pointer to the handler, so handler_ is declared first and is destroyed last.
class SocketFailure : public testing::Test {
protected:
    SocketFailure() {
        client_.SetIOHandler(&handler_);
        client_.ConnectToHost(0);
    }
    FailingHandler handler_;
    TIdTCPClient client_;
};

// Returns 0 when no EIdSocketError is raised; exceptions of other types pass through to the test.
int ErrorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EIdSocketError& e) {
        return e.ErrorCode();
    }
    return 0;
}

TEST_F(SocketFailure, AnAbortWithAHalfLineBufferedEndsLikeAClose) {
    // Each entry is the bytes of one receive and its error code, with 0 for success. The five
    // bytes "250 o" come first, then the failure.
    handler_.Receives = {{"250 o", 0}, {"", 10053}};
    EXPECT_EQ(client_.ReadLine(), "") << "the half line is never returned";
    EXPECT_EQ(handler_.Closes, 1);
    EXPECT_FALSE(client_.IsConnected());
    EXPECT_EQ(client_.ReceivedData().Size(), 5) << "buffered bytes survive the failure";
    // The connection is gone now, so a second read raises instead of returning an empty line
    // again.
    EXPECT_THROW(client_.ReadLine(), EIdConnClosedGracefully);
}

// Nothing is buffered here, so 10053 raises its code, unlike the half-line case above where
// ReadLine returns an empty string.
TEST_F(SocketFailure, ReceiveFailuresRaiseTheirCodeAndOnlyShutdownAndAbortDrop) {
    struct Case {
        int Code;
        bool Dropped;
    };
    for (const Case c : {Case{10058, true}, Case{10053, true}, Case{10060, false}, Case{10055, false}}) {
        // A fresh pair for each code, because some codes drop the connection.
        FailingHandler handler;
        TIdTCPClient client;
        client.SetIOHandler(&handler);
        client.ConnectToHost(0);
        handler.Receives = {{"", c.Code}};
        EXPECT_EQ(ErrorCodeOf([&] { client.ReadLine(); }), c.Code);
        EXPECT_EQ(client.IsConnected(), !c.Dropped) << c.Code;
    }
}

TEST_F(SocketFailure, CompleteLinesBeforeAFailureAreStillRead) {
    handler_.Receives = {{"250-a\r\n250 b\r\n", 0}, {"", 10054}};
    EXPECT_EQ(client_.ReadReply(250), 250);
    EXPECT_EQ(client_.LastReply().Text().Items(), (std::vector<std::string>{"a", "b"}));
    // The failure surfaces only once the buffered lines are used up.
    EXPECT_EQ(ErrorCodeOf([&] { client_.ReadLine(); }), 10054);
}

// The handler hands the bytes over in the pieces given, so a terminator can be cut in two on demand.
TEST_F(SocketFailure, ALineOfTheLimitIsAcceptedWhenItsTwoByteEndArrivesInTwoPieces) {
    // With a limit of 10, the first piece leaves 11 bytes buffered and no full terminator, which
    // must not count as too long. The second line has 11 characters before its end and is refused.
    handler_.Receives = {{"0123456789\r", 0}, {"\nabcdefghijk\r", 0}, {"\n", 0}};
    EXPECT_EQ(client_.ReadLine("\r\n", 10), "0123456789");
    EXPECT_THROW(client_.ReadLine("\r\n", 10), EIdReadLnMaxLineLengthExceeded);
}

TEST_F(SocketFailure, ShortSendsAreResumedUntilEveryByteIsOut) {
    // The line is 33 bytes with its CRLF, so it takes eleven sends of three.
    handler_.MaxSend = 3;
    client_.WriteLine("MAIL FROM:<sender@example.test>");
    EXPECT_EQ(handler_.Sent, "MAIL FROM:<sender@example.test>\r\n");
}

TEST_F(SocketFailure, SendFailuresRaiseTheirCodeAndBrokenLinesDrop) {
    struct Case {
        int Code;
        bool Dropped;
    };
    for (const Case c : {Case{10058, true}, Case{10053, true}, Case{10054, true}, Case{10055, false}}) {
        FailingHandler handler;
        // Four bytes a send and failure from index 1: the first send passes "RCPT" and the second
        // fails.
        handler.MaxSend = 4;
        handler.FailSendsFrom = 1;
        handler.SendError = c.Code;
        TIdTCPClient client;
        client.SetIOHandler(&handler);
        client.ConnectToHost(0);
        EXPECT_EQ(ErrorCodeOf([&] { client.WriteLine("RCPT TO:<a@b>"); }), c.Code);
        EXPECT_EQ(handler.Sent, "RCPT") << "the bytes before the failure went out once";
        EXPECT_EQ(client.IsConnected(), !c.Dropped) << c.Code;
    }
}

}  // namespace
