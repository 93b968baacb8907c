#pragma once
// The values of one mail job.
#include <string>

#include "base/StringList.h"

namespace delivery {

struct UsrMail {
    base::TStringList Lines;  // the letter text
    std::string DateText;     // the job's date in the short date format; the mail's Date is the sending
    std::string ClientName;
    std::string Sender;
    std::string Recipient;
    std::string Server;  // host or host:port
    std::string Subject;
    std::string AttachPath;  // empty when no USR file was found
    std::string Login;
    std::string Password;
    bool Attach = false;
    bool UseLogin = false;
    std::string Security = "auto";  // the [SMTP] settings' texts
    std::string CertificateSHA256;
};

}  // namespace delivery
