#pragma once
// A client over a scripted handler that hands out the fuzz data in pieces, and a model of what line
// reading must make of those bytes whatever the pieces: the reader's results do not depend on how
// the bytes arrive.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "support/FailingHandler.h"
#include "transport/IdTCPClient.h"

namespace fuzz {

// What one read gives: a line, or how reading ends.
enum class ReadEnd { None, Closed, Timeout, TooLong };

struct Script {
    std::string bytes;   // everything the peer sends, in order
    bool closes = true;  // the peer closes after its last piece; else it falls silent
};

// Splits the rest of the data into receive pieces; a piece may be cut shorter by RecvBufferSize.
inline Script Feed(FuzzedDataProvider& data, testsupport::FailingHandler& handler, std::size_t maxPiece) {
    Script script;
    script.closes = data.ConsumeBool();
    while (data.remaining_bytes() > 0) {
        std::string piece = data.ConsumeRandomLengthString(maxPiece);
        if (piece.empty()) piece = data.ConsumeBytesAsString(1);
        if (piece.empty()) break;
        script.bytes += piece;
        handler.Receives.push_back({piece, 0});
    }
    if (script.closes) handler.Receives.push_back({"", 0});
    return script;
}

inline void Connect(TIdTCPClient& client, testsupport::FailingHandler& handler) {
    client.SetIOHandler(&handler);
    client.ConnectToHost(0);
}

// The bytes not yet read, and what ReadLine must return for them.
class LineModel {
public:
    LineModel(const Script& script, int maxLength, bool split, bool asciiFilter)
        : rest_(script.bytes), closes_(script.closes), maxLength_(maxLength), split_(split) {
        if (asciiFilter)
            for (char& c : rest_) c = static_cast<char>(c & 0x7F);
    }

    // The next line, or end set to how reading ends; wasSplit tells a piece of an over-long line.
    std::string ReadLine(std::string_view terminator, ReadEnd& end, bool& wasSplit) {
        end = ReadEnd::None;
        wasSplit = false;
        if (closeSeen_) {
            end = ReadEnd::Closed;
            return {};
        }
        const std::size_t at = rest_.find(terminator);
        const bool tooLong = maxLength_ > 0 && (at != std::string::npos
                                                    ? at > static_cast<std::size_t>(maxLength_)
                                                    : rest_.size() + 1 > static_cast<std::size_t>(maxLength_) + terminator.size());
        if (tooLong) {
            if (!split_) {
                end = ReadEnd::TooLong;
                return {};
            }
            wasSplit = true;
            std::string piece = rest_.substr(0, static_cast<std::size_t>(maxLength_));
            rest_.erase(0, static_cast<std::size_t>(maxLength_));
            return piece;
        }
        if (at == std::string::npos) {
            if (!closes_) {
                end = ReadEnd::Timeout;
                return {};
            }
            closeSeen_ = true;
            // The close while part of a line is buffered gives one empty line; that part is never a line.
            if (rest_.empty()) end = ReadEnd::Closed;
            return {};
        }
        std::string line = rest_.substr(0, at);
        rest_.erase(0, at + terminator.size());
        if (terminator == "\n" && !line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

private:
    std::string rest_;
    bool closes_;
    int maxLength_;
    bool split_;
    bool closeSeen_ = false;
};

}  // namespace fuzz
