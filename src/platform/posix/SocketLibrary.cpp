#include "platform/Socket.h"

namespace platform {

// Linux sockets need no library start.
Result<void> SocketLibraryStart() { return {}; }
void SocketLibraryStop() {}

}  // namespace platform
