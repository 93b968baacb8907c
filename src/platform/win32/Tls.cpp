#include "platform/Tls.h"

namespace platform {

// The Windows build has no TLS of its own yet (SChannel comes later): a TLS connection fails
// before anything is sent, never falling back to plain text.
std::unique_ptr<TlsSession> StartTlsClient(SocketId, const TlsClientSettings&, int) {
    throw TlsError(TlsFault::Protocol, "TLS is not available in this Windows build");
}

}  // namespace platform
