// An independent MIME reader must get back the very texts the header block was made from.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "MailTestMessage.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"
#include "support/SystemPython.h"

namespace {

using base::W;

// The modern reader for every field, and the older RFC 2047 decoder for the whole "From" text: the
// modern one puts a blank between adjacent encoded words of a display name, where RFC 2047 drops it.
const char* const kReader = R"(import sys
from email import policy
from email.header import decode_header, make_header
from email.parser import BytesParser
with open(sys.argv[1], 'rb') as f:
    data = f.read()
msg = BytesParser(policy=policy.default).parsebytes(data, headersonly=True)
old = BytesParser(policy=policy.compat32).parsebytes(data, headersonly=True)
sender = msg['From'].addresses[0]
to = msg['To'].addresses[0]
defects = [d for k in ('From', 'Subject', 'To', 'Date') for d in msg[k].defects]
fields = [('from-name', sender.display_name), ('from-address', sender.addr_spec),
          ('from-decoded', str(make_header(decode_header(old['From'])))), ('subject', str(msg['Subject'])),
          ('to', to.addr_spec), ('date', msg['Date'].datetime.isoformat()), ('defects', str(len(defects)))]
sys.stdout.buffer.write(''.join(k + '=' + v + '\n' for k, v in fields).encode('utf-8'))
)";

// The header block as it goes on the wire, parsed by the system's Python.
std::map<std::string, std::string> ReadBack(TIdMessage& message) {
    const support::ScratchDir folder;
    std::string wire;
    const auto block = message.BuildHeaderBlock();
    for (const std::string& line : block->Items()) wire += line + "\r\n";
    wire += "\r\nbody\r\n";
    support::ChildProcess reader({DELVORIN_SYSTEM_PYTHON, "-c", kReader, folder.Write("message.eml", wire)});
    std::istringstream output(reader.ReadAll());
    EXPECT_EQ(reader.Wait(), 0) << wire;
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(output, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

TEST(HeaderBlockReader, DecodesTheCyrillicNameAndSubjectExactly) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    struct Case {
        std::string Name;
        bool OneWord;  // the name fits one encoded word
    };
    const Case cases[] = {
        {W("ООО Ромашка_19.12.2026"), true},
        {W("Петров_21.06.2010"), true},
        {W("ООО Ромашка 19.12.2026"), true},
        {W("ООО \"Ромашка\" 19.12.2026"), true},
        {W("ИП Иванов_И.И. = ? 19.12.2026"), true},
        {W("Общество с ограниченной ответственностью \"Ромашка-Консалтинг\" (Северо-Запад), филиал №2 19.12.2026"),
         false},
    };
    for (const Case& c : cases) {
        MailTestJob job(c.Name);
        const std::string name = base::Cp1251ToUtf8(c.Name);
        auto fields = ReadBack(job.Message);
        if (c.OneWord) {
            EXPECT_EQ(fields["from-name"], name);
        }
        EXPECT_EQ(fields["from-decoded"], name + " <delvorin@client.example>");
        EXPECT_EQ(fields["from-address"], "delvorin@client.example");
        EXPECT_EQ(fields["subject"], "USR " + name);
        EXPECT_EQ(fields["to"], "engineer@example.org");
        EXPECT_EQ(fields["date"], "2026-12-19T00:00:00+03:00");
        EXPECT_EQ(fields["defects"], "0") << name;
    }
}

TEST(HeaderBlockReader, APrintableNameReadsBackUnquoted) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    MailTestJob job("Romashka, 19.12.2026");
    auto fields = ReadBack(job.Message);
    EXPECT_EQ(fields["from-name"], "Romashka, 19.12.2026");
    EXPECT_EQ(fields["subject"], "USR Romashka, 19.12.2026");
    EXPECT_EQ(fields["defects"], "0");
}

}  // namespace
