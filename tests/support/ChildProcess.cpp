/*
 * Splits the child's output into lines, or drains it whole, from buffered_, which FillBuffer
 * extends; what one call leaves there serves the next.
 */
#include "support/ChildProcess.h"

namespace support {

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto eol = buffered_.find('\n');
        if (eol != std::string::npos) {
            std::string line = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The deadline covers the whole line, however many pieces it comes in. An unfinished line
        // stays in buffered_ when nothing is returned.
        if (left.count() <= 0 || !FillBuffer(left)) return std::nullopt;
    }
}

std::string ChildProcess::ReadAll() {
    while (FillBuffer(std::chrono::milliseconds(-1))) {
    }
    std::string all;
    all.swap(buffered_);
    return all;
}

}  // namespace support
