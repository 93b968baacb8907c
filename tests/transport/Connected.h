#pragma once
// A client connected to a scripted peer, for the tests of line I/O and replies.
#include <memory>
#include <string>
#include <string_view>

#include "support/ScriptedPeer.h"
#include "transport/IdTCPClient.h"

struct Connected {
    explicit Connected(std::string_view transcript, testsupport::ScriptedPeerLimits limits = {})
        : Peer(transcript, limits), Client(std::make_unique<TIdTCPClient>()) {
        Client->SetHost("127.0.0.1");
        Client->SetPort(Peer.Port());
        Client->ConnectToHost(0);
    }
    // Destroys the client first, so that the peer sees its close, then reports the peer's verdict.
    std::string Finish() {
        Client.reset();
        return Peer.Finish();
    }

    testsupport::ScriptedPeer Peer;
    std::unique_ptr<TIdTCPClient> Client;
};
