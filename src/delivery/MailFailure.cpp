#include "delivery/MailFailure.h"

#include <algorithm>
#include <array>

#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace delivery {
namespace {

// Socket error codes of a connection that did not come about or broke off.
constexpr std::array<int, 10> TransientSocketErrors = {
    10050,  // network is down
    10051,  // network unreachable
    10052,  // connection dropped by a network reset
    10053,  // connection aborted
    10054,  // connection reset by the peer
    10058,  // a send after the peer has closed the connection
    10060,  // connection timed out
    10061,  // connection refused
    10064,  // host is down
    10065,  // no route to host
};

}  // namespace

bool IsTransientMailFailure(const std::exception& error) {
    if (const auto* reply = dynamic_cast<const EIdProtocolReplyError*>(&error)) {
        return reply->ReplyCode() >= 400 && reply->ReplyCode() <= 499;
    }
    if (const auto* socket = dynamic_cast<const EIdSocketError*>(&error)) {
        return std::find(TransientSocketErrors.begin(), TransientSocketErrors.end(), socket->ErrorCode()) !=
               TransientSocketErrors.end();
    }
    // A connect made within a time limit reports its socket error as a connect failure.
    return dynamic_cast<const EIdConnectTimeout*>(&error) != nullptr ||
           dynamic_cast<const EIdConnectException*>(&error) != nullptr ||
           dynamic_cast<const EIdReadTimeout*>(&error) != nullptr ||
           dynamic_cast<const EIdWriteTimeout*>(&error) != nullptr ||
           dynamic_cast<const EIdConnClosedGracefully*>(&error) != nullptr ||
           dynamic_cast<const EIdTLSStreamCut*>(&error) != nullptr ||
           dynamic_cast<const EIdClosedSocket*>(&error) != nullptr ||
           dynamic_cast<const EIdNotConnected*>(&error) != nullptr;
}

}  // namespace delivery
