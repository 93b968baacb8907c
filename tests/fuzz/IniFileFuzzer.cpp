// The settings file over any earlier content: each key written reads back its value, and after the
// writes every key reads its last value (a write leaves the other keys alone).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

namespace {

struct Key {
    const char* section;
    const char* ident;
};

// The program's own keys, and spellings that name the same ones.
constexpr Key kKeys[] = {
    {"SMTP", "EmailSMTP"}, {"SMTP", "PassSMTP"}, {"SMTP", "LoginSMTP"}, {"SMTP", "SMTPserver"},
    {"Name", "Name_klient"}, {"Options", "Email"}, {"options", "EMAIL"}, {" smtp ", " emailsmtp "},
};
constexpr std::size_t kDistinct = 6;  // the keys after these are spellings of earlier ones

std::size_t Canonical(std::size_t k) { return k == 6 ? 5 : k == 7 ? 0 : k; }

std::string Trimmed(std::string value) {
    std::size_t b = 0, e = value.size();
    while (b < e && (value[b] == ' ' || value[b] == '\t')) ++b;
    while (e > b && (value[e - 1] == ' ' || value[e - 1] == '\t')) --e;
    return value.substr(b, e - b);
}

// What a value reads back as: without its end blanks and one pair of quotes, cut to the buffer.
std::string ReadBack(const std::string& written) {
    std::string value = Trimmed(written);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > platform::TIniFile::ValueBufferSize - 1) value.resize(platform::TIniFile::ValueBufferSize - 1);
    return value;
}

constexpr const char* kAbsent = "\x01" "absent";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string& path = fuzz::ScratchPath("ini");
    const std::string before = data.ConsumeRandomLengthString(600);
    fuzz::WriteFile(path, before);
    platform::TIniFile ini(path);

    std::vector<std::string> expected(kDistinct);
    for (std::size_t k = 0; k < kDistinct; ++k) expected[k] = ini.ReadString(kKeys[k].section, kKeys[k].ident, kAbsent);

    const int writes = data.ConsumeIntegralInRange(1, 6);
    for (int w = 0; w < writes; ++w) {
        const std::size_t k = data.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1);
        // The fields are single lines.
        std::string value = data.ConsumeRandomLengthString(data.ConsumeBool() ? 40 : 2100);
        for (char& c : value)
            if (c == '\r' || c == '\n') c = '_';
        ini.WriteString(kKeys[k].section, kKeys[k].ident, value);
        expected[Canonical(k)] = ReadBack(value);
        if (ini.ReadString(kKeys[k].section, kKeys[k].ident, kAbsent) != expected[Canonical(k)])
            fuzz::Fail("the key written reads back its value", fuzz::ReadFile(path));
    }
    for (std::size_t j = 0; j < kDistinct; ++j) {
        if (ini.ReadString(kKeys[j].section, kKeys[j].ident, kAbsent) != expected[j])
            fuzz::Fail("every key reads its last value after the writes", fuzz::ReadFile(path));
    }
    return 0;
}
