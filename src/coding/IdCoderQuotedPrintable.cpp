#include "coding/IdCoderQuotedPrintable.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class QuotedPrintableWriter {
public:
    // A blank waits for the next byte: before a line break (or at the very end) a decoder
    // would strip it as trailing white space, so there it is escaped.
    void Put(char c) {
        if (pendingBlank_) {
            const char blank = *pendingBlank_;
            pendingBlank_.reset();
            if (IsLineBreak(c)) {
                Escape(blank);
            } else {
                Literal(blank);
            }
        }
        if (IsBlank(c)) {
            pendingBlank_ = c;
        } else if (IsLineBreak(c)) {
            FlushSoftBreak();
            out_ += c;
            count_ = 0;
        } else if (c >= 0x21 && c <= 0x7E && c != '=') {
            Literal(c);
        } else {
            Escape(c);
        }
    }

    std::string Finish() {
        if (pendingBlank_) Escape(*pendingBlank_);
        pendingBlank_.reset();
        // A soft break as the very last output is a bare "=": nothing follows it.
        if (softBreakDue_) out_ += '=';
        softBreakDue_ = false;
        return std::move(out_);
    }

private:
    void Literal(char c) { Add(std::string_view(&c, 1)); }

    void Escape(char c) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        const char text[3] = {'=', kHex[b >> 4], kHex[b & 0x0F]};
        Add(std::string_view(text, 3));
    }

    void Add(std::string_view text) {
        FlushSoftBreak();
        out_ += text;
        count_ += static_cast<int>(text.size());
        softBreakDue_ = count_ > TIdEncoderQuotedPrintable::MaxLineCount;
    }

    // The soft break is written once we know more output follows.
    void FlushSoftBreak() {
        if (!softBreakDue_) return;
        out_ += "=\r\n";
        count_ = 0;
        softBreakDue_ = false;
    }

    std::string out_;
    int count_ = 0;
    bool softBreakDue_ = false;
    std::optional<char> pendingBlank_;
};
}  // namespace

std::string TIdEncoderQuotedPrintable::EncodeStream(base::TStream& source, std::int64_t byteLimit) {
    QuotedPrintableWriter writer;
    std::int64_t left = std::max<std::int64_t>(byteLimit, 0);
    while (left > 0) {
        const std::int64_t want = std::min(left, BlockSize);
        const std::string block = ReadUpTo(source, want);
        for (const char c : block) writer.Put(c);
        left -= static_cast<std::int64_t>(block.size());
        if (static_cast<std::int64_t>(block.size()) < want) break;
    }
    return writer.Finish();
}
