#pragma once
// Lets another thread stop a network dialogue that runs on this one: while a scope is alive, the
// connection's waits for data go in short slices and raise EIdAborted once a stop is requested; the
// socket's own waits (a TLS handshake's too) give up as well.
// The dialogue's own thread then closes its socket as on any failure, so no other thread ever
// touches the descriptor.
#include <stop_token>

#include "platform/WaitStop.h"
#include "transport/IdException.h"

class EIdAborted : public EIdException {
public:
    EIdAborted() : EIdException("Aborted") {}
};

class TIdAbortScope {
public:
    explicit TIdAbortScope(std::stop_token stop);
    ~TIdAbortScope();
    TIdAbortScope(const TIdAbortScope&) = delete;
    TIdAbortScope& operator=(const TIdAbortScope&) = delete;

    // Whether this thread runs under a scope whose stop can be requested.
    static bool Possible();
    // Raises EIdAborted when this thread's scope has been asked to stop.
    static void Check();

    // The longest slice of a wait, so a stop is seen within it.
    static constexpr int SliceMs = 100;

private:
    std::stop_token previous_;
    platform::WaitStopScope sockets_;
};
