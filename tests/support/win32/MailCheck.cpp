#include "support/MailCheck.h"

#include "support/win32/LinuxSide.h"

namespace support {

// Python's email package reads the message on the Linux side, through the Wine prefix's drives.
MailCheckResult CheckMail(const std::string& messagePath, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"check", messagePath};
    words.insert(words.end(), arguments.begin(), arguments.end());
    LinuxSideRequest request(words);
    const std::string code = request.ReadLine(60000);
    MailCheckResult result;
    result.Output = request.ReadAll();
    result.Ok = code == "0";
    if (code.empty()) result.Output = "no answer from the Linux-side fixture";
    return result;
}

}  // namespace support
