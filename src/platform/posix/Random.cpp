/*
 * Fills a buffer with random bytes from the kernel and raises base::Exception when it gives none.
 */
#include "platform/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "base/Exception.h"

namespace platform {

void RandomBytes(void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = getrandom(bytes, count, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw base::Exception("The system gives no random bytes.");
        }
        // getrandom may deliver less than asked; the loop fetches the rest.
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

}  // namespace platform
