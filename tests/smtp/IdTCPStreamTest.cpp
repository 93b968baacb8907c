/*
 * Runs a TIdTCPStream over a real loopback connection to check exact reads, unaltered writes and
 * the refusal of positioning.
 */
#include "smtp/IdTCPStream.h"

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "support/ScriptedPeer.h"
#include "transport/IdTCPClient.h"

namespace {

TEST(TcpStream, WritesAllBytesReadsExactlyTheCountAndCannotBePositioned) {
    testsupport::ScriptedPeer peer(R"(
        !send hel
        !stall 100
        !send lo world
        !expect abc\r\ndef
    )");
    {
        TIdTCPClient client;
        client.SetHost("127.0.0.1");
        client.SetPort(peer.Port());
        client.ConnectToHost(0);
        TIdTCPStream stream(client);

        char buffer[8] = {};
        // "hel" gives three bytes, so Read must wait for two more; " world" stays unread.
        EXPECT_EQ(stream.Read(buffer, 5), 5);  // waits for the second piece
        EXPECT_EQ(std::string(buffer, 5), "hello");
        EXPECT_EQ(stream.Write("abc\r\ndef", 8), 8);
        // A socket has no position or length: Seek reports -1, Size throws.
        EXPECT_EQ(stream.Seek(0, base::SeekOrigin::Current), -1);
        EXPECT_THROW(stream.Size(), base::EStreamError);
    }
    EXPECT_EQ(peer.Finish(), "");
}

}  // namespace
