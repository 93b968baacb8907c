#include "smtp/IdDotStuffingStream.h"

#include <algorithm>
#include <cstring>

#include "base/Exception.h"

namespace {

// The next occurrence of c at or after from, or the text's size; memchr keeps the common case
// (a clean line) to two fast searches.
std::size_t Next(std::string_view text, std::size_t from, char c) {
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace

std::int64_t TIdDotStuffingStream::Read(void*, std::int64_t) {
    throw base::EStreamError("The data stream cannot be read");
}

std::int64_t TIdDotStuffingStream::Write(const void* buffer, std::int64_t count) {
    if (buffer == nullptr || count <= 0) return 0;
    const std::string_view bytes(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    std::string_view wire = bytes;
    if (state_.AfterCr || !CleanLineEnds(bytes, state_, lineEnds_)) {
        if (Transform(bytes, state_, stuffed_)) wire = stuffed_;
        lineEnds_.clear();
        for (std::size_t at = 0; at < wire.size();) {
            at = std::min(Next(wire, at, '\n') + 1, wire.size());
            lineEnds_.push_back(at);
        }
    }
    // The ends are all found first, so that the writes follow one another with nothing between.
    std::size_t from = 0;
    for (const std::size_t end : lineEnds_) {
        destination_.WriteBuffer(wire.data() + from, static_cast<std::int64_t>(end - from));
        from = end;
    }
    return count;
}

bool TIdDotStuffingStream::CleanLineEnds(std::string_view text, LineState& state, std::vector<std::size_t>& ends) {
    ends.clear();
    bool atLineStart = state.AtLineStart;
    const std::size_t size = text.size();
    for (std::size_t at = 0; at < size;) {
        if (atLineStart && text[at] == '.') return false;
        const std::size_t cr = Next(text, at, '\r');
        if (std::memchr(text.data() + at, '\n', cr - at) != nullptr) return false;  // an LF without its CR
        if (cr == size) {  // the rest of a line, whose end comes in a later write
            ends.push_back(size);
            atLineStart = false;
            break;
        }
        // A CR without its LF, or one whose LF may come in the next write.
        if (cr + 1 == size || text[cr + 1] != '\n') return false;
        at = cr + 2;
        ends.push_back(at);
        atLineStart = true;
    }
    state.AtLineStart = atLineStart;
    return true;
}

std::int64_t TIdDotStuffingStream::Seek(std::int64_t, base::SeekOrigin) { return -1; }

std::string TIdDotStuffingStream::Apply(std::string_view text, bool atLineStart) {
    LineState state{atLineStart, false};
    std::string out;
    return Transform(text, state, out) ? out : std::string(text);
}

bool TIdDotStuffingStream::Transform(std::string_view text, LineState& state, std::string& out) {
    // The common write, checked before anything else: one line that needs no dot, with no CR or
    // LF but its own CR LF.
    const std::size_t size = text.size();
    if (size >= 2 && !state.AfterCr && !(state.AtLineStart && text[0] == '.') && text[size - 2] == '\r' &&
        text[size - 1] == '\n' && std::memchr(text.data(), '\r', size - 2) == nullptr &&
        std::memchr(text.data(), '\n', size - 2) == nullptr) {
        state.AtLineStart = true;
        return false;
    }
    return TransformAny(text, state, out);
}

bool TIdDotStuffingStream::TransformAny(std::string_view text, LineState& state, std::string& out) {
    const std::size_t size = text.size();
    bool changed = false;
    std::size_t copied = 0;  // text before this is already in out, or unchanged
    // Switches to building out, with the unchanged text up to `upto` in it.
    const auto copyUpTo = [&](std::size_t upto) {
        if (!changed) out.clear();
        changed = true;
        out.append(text.data() + copied, upto - copied);
        copied = upto;
    };
    std::size_t nextCr = 0, nextLf = 0;
    bool searched = false;
    std::size_t i = 0;
    while (i < size) {
        if (state.AfterCr) {
            state.AfterCr = false;
            if (text[i] == '\n') {
                copyUpTo(i);
                copied = ++i;
                continue;
            }
        }
        if (state.AtLineStart) {
            state.AtLineStart = false;
            if (text[i] == '.') {
                copyUpTo(i);
                out += '.';
            }
        }
        if (!searched || nextCr < i) nextCr = Next(text, i, '\r');
        if (!searched || nextLf < i) nextLf = Next(text, i, '\n');
        searched = true;
        const std::size_t end = std::min(nextCr, nextLf);
        if (end == size) break;
        state.AtLineStart = true;
        if (text[end] == '\n') {  // an LF without its CR
            copyUpTo(end);
            out += "\r\n";
            copied = i = end + 1;
        } else if (end + 1 < size && text[end + 1] == '\n') {
            i = end + 2;
        } else {  // a CR without its LF; at the very end its LF may still come in the next write
            copyUpTo(end + 1);
            out += '\n';
            i = end + 1;
            state.AfterCr = i == size;
        }
    }
    if (changed) out.append(text.data() + copied, size - copied);
    return changed;
}
