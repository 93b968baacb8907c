#pragma once
// The real socket and TLS handler, but a peer it takes for one on another machine: a test's
// server can only listen on loopback, which the client trusts with a password in the clear.
#include "transport/IdIOHandlerTLS.h"

namespace testsupport {

class SeenAsRemote final : public TIdIOHandlerTLS {
public:
    bool PeerIsLoopback() const override { return false; }
};

}  // namespace testsupport
