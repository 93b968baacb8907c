#include "platform/SysError.h"

#include "platform/SystemText.h"

namespace platform {

SysError ErrnoError(int code) { return {code, SystemErrorText(code)}; }

}  // namespace platform
