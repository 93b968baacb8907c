#include "smtp/IdDotStuffingStream.h"

#include "base/Exception.h"

std::int64_t TIdDotStuffingStream::Read(void*, std::int64_t) {
    throw base::EStreamError("The data stream cannot be read");
}

std::int64_t TIdDotStuffingStream::Write(const void* buffer, std::int64_t count) {
    if (buffer == nullptr || count <= 0) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    std::int64_t pending = 0;  // start of the bytes not yet handed on
    for (std::int64_t i = 0; i < count; ++i) {
        if (atLineStart_ && bytes[i] == '.') {
            if (i > pending) destination_.WriteBuffer(bytes + pending, i - pending);
            destination_.WriteBuffer(".", 1);
            pending = i;
        }
        atLineStart_ = bytes[i] == '\n';
    }
    if (count > pending) destination_.WriteBuffer(bytes + pending, count - pending);
    return count;
}

std::int64_t TIdDotStuffingStream::Seek(std::int64_t, base::SeekOrigin) { return -1; }

std::string TIdDotStuffingStream::Apply(std::string_view text, bool atLineStart) {
    std::string out;
    out.reserve(text.size() + 1);
    for (char c : text) {
        if (atLineStart && c == '.') out += '.';
        out += c;
        atLineStart = c == '\n';
    }
    return out;
}
