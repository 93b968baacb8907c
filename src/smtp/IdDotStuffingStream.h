#pragma once
// A write-only filter in front of the connection during the data phase: every line that begins
// with "." gets one more "." in front, so that no line of content can end the data early.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Stream.h"

class TIdDotStuffingStream : public base::TStream {
public:
    // atLineStart: whether the bytes already sent end with a line end.
    explicit TIdDotStuffingStream(base::TStream& destination, bool atLineStart = true)
        : destination_(destination), atLineStart_(atLineStart) {}

    std::int64_t Read(void* buffer, std::int64_t count) override;  // raises EStreamError
    // Hands the bytes on in as few writes as the inserted dots allow; reports all of them written.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, base::SeekOrigin origin) override;

    bool AtLineStart() const noexcept { return atLineStart_; }

    // The same rule over a whole text: a line starts after every LF, and at the text's start
    // when atLineStart is set.
    static std::string Apply(std::string_view text, bool atLineStart = true);

private:
    base::TStream& destination_;
    bool atLineStart_;
};
