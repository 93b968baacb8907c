#pragma once
// Lets another thread stop a network dialogue that runs on this one: while a scope is alive, the
// connection's waits for data go in short slices and raise EIdAborted once a stop is requested; the
// socket's own waits (a TLS handshake's too) give up as well.
// The dialogue's own thread then closes its socket as on any failure, so no other thread ever
// touches the descriptor.
#include <stop_token>
#include <utility>

#include "platform/WaitStop.h"
#include "transport/IdException.h"

class EIdAborted : public EIdException {
public:
    EIdAborted() : EIdException("Aborted") {}
};

// The platform's stop scope (plain pointers only, see platform/WaitStop.cpp), whose slices the
// connection's waits for data share.
class TIdAbortScope {
public:
    explicit TIdAbortScope(std::stop_token stop) : sockets_(std::move(stop)) {}
    TIdAbortScope(const TIdAbortScope&) = delete;
    TIdAbortScope& operator=(const TIdAbortScope&) = delete;

private:
    platform::WaitStopScope sockets_;
};
