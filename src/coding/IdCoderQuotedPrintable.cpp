#include "coding/IdCoderQuotedPrintable.h"

#include <algorithm>
#include <cstddef>

namespace {
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// No input byte gives more than a soft break and an escape.
constexpr std::size_t kMostPerByte = 6;

class QuotedPrintableWriter {
public:
    void PutBlock(std::string_view block) {
        // One more byte's room for a blank held back from the block before.
        Reserve((block.size() + 1) * kMostPerByte);
        for (const char c : block) Put(c);
    }

    std::string Finish() {
        Reserve(kMostPerByte);
        if (pendingBlank_ != 0) Escape(pendingBlank_);
        pendingBlank_ = 0;
        // A soft break as the very last output is a bare "=": nothing follows it.
        if (softBreakDue_) Emit('=');
        softBreakDue_ = false;
        out_.resize(used_);
        return std::move(out_);
    }

private:
    // A blank waits for the next byte: before a line break (or at the very end) a decoder
    // would strip it as trailing white space, so there it is escaped.
    void Put(char c) {
        if (pendingBlank_ != 0) {
            const char blank = pendingBlank_;
            pendingBlank_ = 0;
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
            Emit(c);
            count_ = 0;
        } else if (c >= 0x21 && c <= 0x7E && c != '=') {
            Literal(c);
        } else {
            Escape(c);
        }
    }

    void Literal(char c) {
        FlushSoftBreak();
        Emit(c);
        Count(1);
    }

    void Escape(char c) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        FlushSoftBreak();
        Emit('=');
        Emit(kHex[b >> 4]);
        Emit(kHex[b & 0x0F]);
        Count(3);
    }

    void Count(int added) {
        count_ += added;
        softBreakDue_ = count_ > TIdEncoderQuotedPrintable::MaxLineCount;
    }

    // The soft break is written once we know more output follows.
    void FlushSoftBreak() {
        if (!softBreakDue_) return;
        Emit('=');
        Emit('\r');
        Emit('\n');
        count_ = 0;
        softBreakDue_ = false;
    }

    void Reserve(std::size_t extra) {
        if (out_.size() < used_ + extra) out_.resize(std::max(used_ + extra, out_.size() * 2));
    }
    void Emit(char c) { out_[used_++] = c; }

    std::string out_;
    std::size_t used_ = 0;  // out_ is sized ahead; only this much of it is output
    int count_ = 0;
    bool softBreakDue_ = false;
    char pendingBlank_ = 0;  // a blank or tab not yet written; 0 for none
};
}  // namespace

std::string TIdEncoderQuotedPrintable::EncodeStream(base::TStream& source, std::int64_t byteLimit) {
    QuotedPrintableWriter writer;
    std::int64_t left = std::max<std::int64_t>(byteLimit, 0);
    while (left > 0) {
        const std::int64_t want = std::min(left, BlockSize);
        const std::string block = ReadUpTo(source, want);
        writer.PutBlock(block);
        left -= static_cast<std::int64_t>(block.size());
        if (static_cast<std::int64_t>(block.size()) < want) break;
    }
    return writer.Finish();
}
