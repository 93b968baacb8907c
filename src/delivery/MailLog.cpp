/*
 * Adds outcomes to the log and reads back just its end, however long it has grown. The two
 * functions share no state but the file itself.
 */
#include "delivery/MailLog.h"

#include "base/Exception.h"
#include "platform/Files.h"

namespace delivery {

void AppendLogLine(const std::string& Path, const std::string& Text) {
    if (const auto appended = platform::AppendToFile(Path, Text + "\r\n"); !appended) {
        throw base::EInOutError("Cannot write to file \"" + Path + "\". " + appended.Error().Text);
    }
}

namespace {

std::string ReadRest(platform::TFileStream& stream) {
    std::string bytes;
    char buffer[8192];
    for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

}  // namespace

LogTail ReadLogTail(const std::string& Path, std::int64_t MaxBytes) {
    LogTail tail;
    if (!platform::FileExists(Path)) return tail;
    platform::TFileStream stream(Path);
    const std::int64_t size = stream.Seek(0, base::SeekOrigin::End);
    // One byte before the window tells whether the window begins a line.
    tail.Cut = size > MaxBytes;
    stream.Seek(tail.Cut ? size - MaxBytes - 1 : 0, base::SeekOrigin::Beginning);
    std::string bytes = ReadRest(stream);
    if (tail.Cut) {
        const std::size_t lineEnd = bytes.find('\n');
        // With 1000 bytes and MaxBytes 100 the read starts at 899: if that byte is the LF, the
        // line at 900 survives whole, otherwise its remainder goes. Without any LF nothing is
        // left, and Lines stays empty with Cut set.
        bytes.erase(0, lineEnd == std::string::npos ? bytes.size() : lineEnd + 1);
    }
    tail.Lines.SetText(bytes);
    return tail;
}

}  // namespace delivery
