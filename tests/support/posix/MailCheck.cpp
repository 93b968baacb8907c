/*
 * Runs tools/check_mail.py on a message in a child process. The output is read to its end before
 * Wait, because a child blocked on a full pipe would not exit; Ok means exit code 0.
 */
#include "support/MailCheck.h"

#include "support/ChildProcess.h"

namespace support {

MailCheckResult CheckMail(const std::string& messagePath, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{DELVORIN_SYSTEM_PYTHON, std::string(DELVORIN_SOURCE_DIR) + "/tools/check_mail.py",
                                  messagePath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess checker(argv);
    MailCheckResult result;
    result.Output = checker.ReadAll();
    result.Ok = checker.Wait() == 0;
    return result;
}

}  // namespace support
