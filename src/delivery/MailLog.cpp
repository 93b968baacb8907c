#include "delivery/MailLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Exception.h"

namespace delivery {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
    throw base::EInOutError("Cannot write to file \"" + path + "\". " + std::strerror(error));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void AppendLogLine(const std::string& Path, const std::string& Text) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(Path.c_str(), "ab"));
    if (!file) Fail(Path, errno);
    const std::string line = Text + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) Fail(Path, errno);
    if (std::fclose(file.release()) != 0) Fail(Path, errno);
}

}  // namespace delivery
