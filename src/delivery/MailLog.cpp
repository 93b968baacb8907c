#include "delivery/MailLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/Exception.h"
#include "base/Stream.h"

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

base::TStringList ReadLogLines(const std::string& Path) {
    base::TStringList lines;
    std::error_code error;
    if (!std::filesystem::exists(Path, error)) return lines;
    base::TFileStream stream(Path);
    std::string bytes;
    char buffer[8192];
    for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    lines.SetText(bytes);
    return lines;
}

}  // namespace delivery
