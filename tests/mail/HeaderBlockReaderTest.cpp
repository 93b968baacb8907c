// An independent MIME reader must get back the very texts the header block was made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "MailTestMessage.h"

namespace {

namespace fs = std::filesystem;
using base::W;

const char* const kReader = R"(import sys
from email import policy
from email.parser import BytesParser
with open(sys.argv[1], 'rb') as f:
    msg = BytesParser(policy=policy.default).parse(f, headersonly=True)
sender = msg['From'].addresses[0]
to = msg['To'].addresses[0]
defects = list(msg.defects) + [d for k in ('From', 'Subject', 'To', 'Date') for d in msg[k].defects]
with open(sys.argv[2], 'w', encoding='utf-8', newline='\n') as out:
    out.write('from-name=' + sender.display_name + '\n')
    out.write('from-address=' + sender.addr_spec + '\n')
    out.write('subject=' + str(msg['Subject']) + '\n')
    out.write('to=' + to.addr_spec + '\n')
    out.write('date=' + msg['Date'].datetime.isoformat() + '\n')
    out.write('defects=' + str(len(defects)) + '\n')
)";

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("delvorin-mail-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The header block as it goes on the wire, parsed by the system's Python.
std::map<std::string, std::string> ReadBack(TIdMessage& message) {
    TempFolder folder;
    std::string wire;
    for (const std::string& line : message.BuildHeaderBlock()->Items()) wire += line + "\r\n";
    wire += "\r\nbody\r\n";
    WriteFile(folder.Path() / "reader.py", kReader);
    WriteFile(folder.Path() / "message.eml", wire);
    const fs::path result = folder.Path() / "result.txt";
    const std::string command = std::string(DELVORIN_SYSTEM_PYTHON) + " '" + (folder.Path() / "reader.py").string() +
                                "' '" + (folder.Path() / "message.eml").string() + "' '" + result.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << wire;
    std::map<std::string, std::string> fields;
    std::ifstream in(result, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

TEST(HeaderBlockReader, DecodesTheCyrillicNameAndSubjectExactly) {
    const std::string names[] = {
        W("ООО Ромашка 19.12.2026"),
        W("Общество с ограниченной ответственностью \"Ромашка-Консалтинг\" (Северо-Запад), филиал №2 19.12.2026"),
        W("ИП Иванов_И.И. = ? 19.12.2026"),
        "Romashka 19.12.2026",
    };
    for (const std::string& name : names) {
        MailTestJob job(name);
        auto fields = ReadBack(job.Message);
        EXPECT_EQ(fields["from-name"], base::Cp1251ToUtf8(name));
        EXPECT_EQ(fields["from-address"], "delvorin@client.example");
        EXPECT_EQ(fields["subject"], "USR " + base::Cp1251ToUtf8(name));
        EXPECT_EQ(fields["to"], "engineer@example.org");
        EXPECT_EQ(fields["date"], "2026-12-19T00:00:00+03:00");
        EXPECT_EQ(fields["defects"], "0") << base::Cp1251ToUtf8(name);
    }
}

}  // namespace
