#pragma once
// Unpredictable bytes from the system's own source, for names that must never repeat.
#include <cstddef>

namespace platform {

// Fills the buffer; raises base::Exception when the system gives no random bytes.
void RandomBytes(void* buffer, std::size_t count);

}  // namespace platform
