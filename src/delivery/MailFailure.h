#pragma once
// Which failures of the mail job are worth another try: the server is busy or away, not refusing.
#include <exception>

namespace delivery {

// A 4xx reply, a refused, timed-out, reset or closed connection (a TLS stream cut off included), a
// read time-out. A 5xx reply, a certificate or other TLS failure, a file or date error and anything
// else stay final.
bool IsTransientMailFailure(const std::exception& error);

}  // namespace delivery
