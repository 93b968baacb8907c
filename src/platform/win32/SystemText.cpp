#include "platform/SystemText.h"

#include <cstring>

namespace platform {

// The A calls of the Win32 API and the C runtime speak the system's code page, which is the
// program's own: nothing to convert.
std::string ToSystemText(std::string_view text) { return std::string(text); }

std::string FromSystemText(std::string_view text) { return std::string(text); }

std::string SystemErrorText(int error) { return std::strerror(error); }

}  // namespace platform
