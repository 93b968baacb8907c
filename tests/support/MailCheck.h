#pragma once
// Runs tools/check_mail.py (Python's email package) over a received message.
#include <string>
#include <vector>

namespace support {

struct MailCheckResult {
    bool Ok = false;
    std::string Output;  // "OK", or what differs and the message's structure
};

// Arguments as the script takes them: "--text", path, "--attachment", "name=path", ...
MailCheckResult CheckMail(const std::string& messagePath, const std::vector<std::string>& arguments);

}  // namespace support
