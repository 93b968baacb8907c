#include "platform/SystemText.h"

#include <cstring>

#include "base/CodePages.h"

namespace platform {

std::string ToSystemText(std::string_view text) { return base::CodePageToUtf8(WorkingCodePage(), text); }

std::string FromSystemText(std::string_view text) { return base::Utf8ToCodePage(WorkingCodePage(), text); }

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU form: the text may be the library's own, not the buffer.
    return FromSystemText(strerror_r(error, buffer, sizeof buffer));
}

}  // namespace platform
