#include "delivery/MailLog.h"

#include "base/Exception.h"
#include "platform/Files.h"
#include "platform/SystemText.h"

namespace delivery {

void AppendLogLine(const std::string& Path, const std::string& Text) {
    if (const int error = platform::AppendToFile(Path, Text + "\r\n")) {
        throw base::EInOutError("Cannot write to file \"" + Path + "\". " + platform::SystemErrorText(error));
    }
}

}  // namespace delivery
