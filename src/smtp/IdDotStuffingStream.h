#pragma once
// A write-only filter in front of the connection during the data phase: every line break goes out
// as CR LF (a bare CR or LF too, since a receiver may take either as a line end) and every line
// that begins with "." gets one more "." in front, so that no line of content can end the data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Stream.h"

class TIdDotStuffingStream : public base::TStream {
public:
    // Where the bytes already sent leave off.
    struct LineState {
        bool AtLineStart = true;
        bool AfterCr = false;  // they end in a CR, already sent as CR LF: an LF next is its own
    };

    // atLineStart: whether the bytes already sent end with a line end.
    explicit TIdDotStuffingStream(base::TStream& destination, bool atLineStart = true)
        : destination_(destination), state_{atLineStart, false} {}

    std::int64_t Read(void* buffer, std::int64_t count) override;  // raises EStreamError
    // Hands each line of a write on as a write of its own, and so the rest of a line that it
    // leaves unfinished; reports all of it written.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;

    bool AtLineStart() const noexcept { return state_.AtLineStart; }

    // The rule over a whole text, which starts a line when atLineStart is set.
    static std::string Apply(std::string_view text, bool atLineStart = true);
    // The rule over the next bytes after state: false when they go out unchanged, else true with
    // their wire form in out (whose memory is reused). Advances state either way.
    static bool Transform(std::string_view text, LineState& state, std::string& out);

private:
    static bool TransformAny(std::string_view text, LineState& state, std::string& out);
    // True, with the end of each line (and of an unfinished rest) in ends and state advanced,
    // when the text goes out unchanged after state; false leaves state as it was.
    static bool CleanLineEnds(std::string_view text, LineState& state, std::vector<std::size_t>& ends);

    base::TStream& destination_;
    LineState state_;
    std::string stuffed_;
    std::vector<std::size_t> lineEnds_;
};
