#include "platform/Socket.h"

namespace platform {

// Linux sockets need no library start.
bool SocketLibraryStart() { return true; }
void SocketLibraryStop() {}

}  // namespace platform
