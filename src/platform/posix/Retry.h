#pragma once
// System calls that a signal may interrupt. A signal is not the peer's doing: the call goes again,
// and a call under a limit goes again with what is left of that limit, never with the whole.
#include <cerrno>

#include "platform/Deadline.h"

namespace platform::posix {

// call() again while it fails with EINTR; its last result otherwise, errno as it left it.
template <typename Call>
auto RetryInterrupted(Call&& call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// call(leftMs) again while it fails with EINTR, each time with what is left before the deadline.
template <typename Call>
auto RetryInterrupted(const Deadline& deadline, Call&& call) -> decltype(call(0)) {
    for (;;) {
        const auto result = call(deadline.LeftMs());
        if (result >= 0 || errno != EINTR) return result;
    }
}

}  // namespace platform::posix
