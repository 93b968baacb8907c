#include "platform/Random.h"

#include <windows.h>
#include <bcrypt.h>

#include <climits>
#include <cstdint>

#include "base/Exception.h"

namespace platform {

void RandomBytes(void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ULONG piece = count > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(count);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            throw base::Exception("The system gives no random bytes.");
        bytes += piece;
        count -= piece;
    }
}

}  // namespace platform
