/*
 * Sources, random data, scratch files and a Python round trip that the encoder tests share. The
 * two sources copy from a string they own and move a position forward, one in small pieces, the
 * other ending before the size it claims. PythonDecode builds on the scratch folder: it writes
 * each input to a numbered file, runs one script over them all and reads the numbered results back
 * in the same order.
 */
#include "CodingTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace coding_test {

std::int64_t UnsizedSource::Read(void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(bytes_.size());
    // Hands out at most 7 bytes a call, so readers must loop as on a socket.
    const std::int64_t n = std::min({count, size - position_, std::int64_t{7}});
    // At the end size - position_ is 0, and 0 is what tells a looping reader to stop.
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t ShrunkSource::Read(void* buffer, std::int64_t count) {
    // After a seek to the claimed end this is negative: with 60 bytes held and 500 claimed it is
    // 60 - 500 = -440, which the next line turns into end of data.
    const std::int64_t n = std::min(count, static_cast<std::int64_t>(bytes_.size()) - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t ShrunkSource::Seek(std::int64_t offset, base::SeekOrigin origin) {
    // The end is measured from claimed_, not from the bytes held, so a caller that seeks to learn
    // the size gets the promised one.
    const std::int64_t from = origin == base::SeekOrigin::Beginning ? 0
                              : origin == base::SeekOrigin::Current ? position_
                                                                    : claimed_;
    // A refused seek leaves position_ as it was.
    if (from + offset < 0) return -1;
    position_ = from + offset;
    return position_;
}

std::string RandomBytes(std::mt19937& random, std::size_t size) {
    // The standard does not allow a char type for this distribution, so it draws an int and
    // narrows it.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    return bytes;
}

// Relies on scratch_ being declared before path_ in the class, since members are built in that
// order.
TempDir::TempDir() : path_(scratch_.Path()) {}

TempDir::~TempDir() = default;

std::filesystem::path TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
    const auto path = path_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

namespace {
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls decode at once, so it has to come after the source that defines it.
const char* const kDriver = R"(
import sys, os
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, 'in%d' % i), 'rb') as f:
        data = f.read()
    with open(os.path.join(folder, 'out%d' % i), 'wb') as f:
        f.write(decode(data))
)";
}  // namespace

std::vector<std::string> PythonDecode(const std::string& pythonSource, const std::vector<std::string>& inputs) {
    TempDir dir;
    for (std::size_t i = 0; i < inputs.size(); ++i) dir.WriteFile("in" + std::to_string(i), inputs[i]);
    const auto script = dir.WriteFile("decode.py", pythonSource + "\n" + kDriver);
    const std::string command = std::string(DELVORIN_SYSTEM_PYTHON) + " '" + script.string() + "' '" +
                                dir.Path().string() + "' " + std::to_string(inputs.size());
    // An assert or exception inside decode also ends Python with a nonzero status and arrives
    // here.
    if (std::system(command.c_str()) != 0) throw std::runtime_error("python failed: " + command);
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) outputs.push_back(ReadFile(dir.Path() / ("out" + std::to_string(i))));
    return outputs;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text ending in CR LF gives no empty last line: "a\r\n" is one line, "a\r\n\r\n" is "a" and
    // "".
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace coding_test
