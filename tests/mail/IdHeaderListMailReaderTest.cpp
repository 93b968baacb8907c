// Folded header lines as a real mail reader sees them: each field unfolds to the value it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/IdHeaderList.h"
#include "support/MailCheck.h"
#include "support/ScratchDir.h"

namespace {

struct Field {
    std::string name;
    std::string value;  // what goes into the list
    std::string read;   // what the reader must decode, UTF-8
};

TEST(HeaderListMailReader, FoldedFieldsReadBackAsTheirValues) {
    std::string to;
    for (int i = 1; i <= 8; ++i) to += (i > 1 ? ", " : "") + std::string("user") + std::to_string(i) + "@example.org";
    const std::string quoted = "\"Petrov, Ivan Ivanovich, Chief Engineer of the Northern Branch Office\" "
                               "<ivanov@example.org>, \"Smith, J.\" <j.smith@example.net>";
    // Encoded words as the header writer makes them: commas quoted, CR LF and a tab between words.
    const std::string cyrillic = "=?windows-1251?Q?=CF=F0=E8=E2=E5=F2=2C_=EC=E8=F0_=CF=F0=E8=E2=E5=F2?="
                                 "\r\n\t=?windows-1251?Q?_=EC=E8=F0?=";
    const std::vector<Field> fields = {
        {"To", to, to},
        {"Cc", quoted, quoted},
        {"Subject", "USR " + cyrillic, "USR Привет, мир Привет мир"},
        {"Keywords", "a " + std::string(100, 'k'), "a " + std::string(100, 'k')},
        {"Comments", "one " + std::string(90, 'x') + " two three", "one " + std::string(90, 'x') + " two three"},
        {"X-Injected", "x\r\nBcc: evil@example.org", "x Bcc: evil@example.org"},
    };
    TIdHeaderList list;
    list.PutValue("From", "sender@example.org");
    for (const Field& f : fields) list.PutValue(f.name, f.value);
    ASSERT_GT(list.Count(), static_cast<int>(fields.size()) + 1);  // something was folded

    support::ScratchDir dir;
    const std::string message = dir.Write("message.eml", list.Text() + "\r\nbody\r\n");
    std::vector<std::string> arguments;
    for (const Field& f : fields) {
        arguments.push_back("--header");
        arguments.push_back(f.name + "=" + dir.Write(f.name + ".txt", f.read));
    }
    arguments.insert(arguments.end(), {"--header", "Bcc=" + dir.Write("none.txt", "")});
    const support::MailCheckResult result = support::CheckMail(message, arguments);
    EXPECT_TRUE(result.Ok) << result.Output << "\n" << list.Text();
}

}  // namespace
