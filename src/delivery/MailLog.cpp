/*
 * Appends to the log and reads it back whole, opening the file anew in each call; a nonzero result
 * of the append becomes an exception.
 */
#include "delivery/MailLog.h"

#include "base/Exception.h"
#include "platform/Files.h"
#include "platform/SystemText.h"

namespace delivery {

void AppendLogLine(const std::string& Path, const std::string& Text) {
    if (const int error = platform::AppendToFile(Path, Text + "\r\n")) {
        throw base::EInOutError("Cannot write to file \"" + Path + "\". " + platform::SystemErrorText(error));
    }
}

base::TStringList ReadLogLines(const std::string& Path) {
    base::TStringList lines;
    if (!platform::FileExists(Path)) return lines;
    platform::TFileStream stream(Path);
    std::string bytes;
    char buffer[8192];
    // Blocks are gathered before SetText splits them, so a line crossing the 8192-byte boundary
    // stays whole.
    for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    lines.SetText(bytes);
    return lines;
}

}  // namespace delivery
