// The transfer encoders over any bytes: what they write decodes back to the same bytes, in lines of
// the lengths they promise, and a byte limit that splits a group is refused before anything is read.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "base/Exception.h"
#include "base/Stream.h"
#include "base/TextUtil.h"
#include "coding/IdCoderMIME.h"
#include "coding/IdCoderQuotedPrintable.h"
#include "coding/IdCoderUUE.h"
#include "coding/IdMessageCoderMIME.h"
#include "coding/IdMessageCoderUUE.h"
#include "fuzz/FuzzSupport.h"
#include "transport/IdException.h"

namespace {

// Decode3to4 takes '=' only in the last two places of the final group, so padding earlier in the
// text stops the run here. Empty text decodes to an empty string.
std::string Base64(std::string_view encoded) {
    std::string out;
    fuzz::Check(fuzz::Decode3to4(encoded, fuzz::kBase64Table, '=', out), "base64 is whole groups of its alphabet", encoded);
    return out;
}

void CheckBase64Text(const std::string& bytes) {
    const std::string encoded = EncodeTextOnce<TIdEncoderMIME>(bytes);
    // Adding 2 before the division rounds up to started groups: 4 bytes give (4 + 2) / 3 * 4 = 8
    // characters, and no bytes give 0.
    fuzz::Check(encoded.size() == (bytes.size() + 2) / 3 * 4, "base64 has four characters per started group", encoded);
    fuzz::Check(Base64(encoded) == bytes, "base64 decodes back", encoded);
}

// Encodes from a drawn position under a drawn limit and compares the result with the same slice
// cut straight from bytes. The position may equal the size, which leaves nothing to encode.
void CheckLimit(FuzzedDataProvider& data, const std::string& bytes) {
    base::TIdReadMemoryStream source(bytes);
    const std::int64_t start = data.ConsumeIntegralInRange<std::int64_t>(0, static_cast<std::int64_t>(bytes.size()));
    source.SetPosition(start);
    const std::int64_t limit = data.ConsumeBool() ? IdMaxByteLimit : data.ConsumeIntegralInRange<std::int64_t>(0, 200);
    TIdEncoderMIME encoder;
    // 200 % 3 is 2, so that limit would cut a group and must be refused; 0 goes on below and must
    // encode to nothing. IdMaxByteLimit is exempt from the rule.
    if (limit != IdMaxByteLimit && limit % 3 != 0) {
        try {
            (void)encoder.EncodeStream(source, limit);
            fuzz::Fail("a limit that splits a group is refused");
        } catch (const EIdException& e) {
            fuzz::Check(e.Message() == "Uneven size in Encode.", "the refusal says why", e.Message());
        }
        fuzz::Check(source.Position() == start, "a refused limit reads nothing");
        return;
    }
    const std::string encoded = encoder.EncodeStream(source, limit);
    // The shorter of the limit and what is left: with 10 bytes, start 4 and limit 9 it is min(9,
    // 6) = 6, so the source must end at 10.
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(limit), bytes.size() - static_cast<std::size_t>(start));
    fuzz::Check(Base64(encoded) == bytes.substr(static_cast<std::size_t>(start), taken), "a limited encoding takes its bytes", encoded);
    fuzz::Check(source.Position() == start + static_cast<std::int64_t>(taken), "the source stands after the bytes taken");
}

void CheckQuotedPrintable(const std::string& bytes) {
    const std::string encoded = EncodeTextOnce<TIdEncoderQuotedPrintable>(bytes);
    std::string decoded;
    fuzz::Check(fuzz::DecodeQuotedPrintable(encoded, decoded), "quoted-printable escapes are complete", encoded);
    fuzz::Check(decoded == bytes, "quoted-printable decodes back", encoded);
    std::size_t line = 0;
    for (const char ch : encoded) {
        const auto c = static_cast<unsigned char>(ch);
        fuzz::Check(c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F), "quoted-printable is printable", encoded);
        // The "=" of a soft break is counted too, so it has to fit within the 76.
        line = c == '\r' || c == '\n' ? 0 : line + 1;
        fuzz::Check(line <= 76, "no quoted-printable line is longer than 76 characters", encoded);
    }
}

// A line of a uuencode or xxencode block back to its bytes: the length character, then groups.
std::string DecodeUULine(std::string_view line, std::string_view table) {
    fuzz::Check(!line.empty(), "a block line is not empty");
    // The place in the table is the length itself: 45 is 'M' in the uuencode table and 'h' in the
    // xxencode one.
    const std::size_t count = table.find(line[0]);
    fuzz::Check(count != std::string_view::npos && count <= 45, "a block line starts with its length", line);
    std::string out;
    // These blocks have no fill character. A NUL taken for one in the last group would make that
    // group yield fewer than three bytes and fail the size check below.
    fuzz::Check(fuzz::Decode3to4(line.substr(1), table, '\0', out), "a block line is whole groups of its table", line);
    fuzz::Check(out.size() == (count + 2) / 3 * 3, "a block line holds the groups its length calls for", line);
    // A length of 4 calls for (4 + 2) / 3 * 3 = 6 decoded bytes; the two beyond the length are
    // padding, cut off whatever their values.
    out.resize(count);
    return out;
}

// Both tables hold 64 characters, each at the place of its six-bit value. In the uuencode one,
// value v is the character 0x20 + v, except that 0 is a backquote and not a space.
std::string UUTable(bool xxe) {
    if (xxe) return "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string table = "`";
    for (char c = 0x21; c <= 0x5F; ++c) table += c;
    return table;
}

// Text after the last CR LF stops the run, because start then falls short of the size. Empty text
// gives no lines and passes.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    fuzz::Check(start == text.size(), "the block ends with CR LF", text);
    return lines;
}

// The value of which picks base64 (0), uuencode (1) or xxencode (2); the name is used by the last
// two only.
void CheckPartEncoders(const std::string& bytes, int which, const std::string& name) {
    base::TMemoryStream source(bytes);
    base::TMemoryStream destination;
    if (which == 0) {
        TIdMessageEncoderMIME encoder;
        encoder.EncodeToStream(source, destination);
        std::string decoded;
        const std::vector<std::string> lines = SplitCrLf(destination.Data());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A full line carries 57 bytes, so 58 bytes make one of 76 characters and one of 4. An
            // empty source has to write nothing, as even a single empty line fails here.
            fuzz::Check(i + 1 == lines.size() ? lines[i].size() <= 76 && !lines[i].empty() : lines[i].size() == 76,
                        "base64 lines hold 76 characters, the last one up to 76", lines[i]);
            decoded += Base64(lines[i]);
        }
        fuzz::Check(decoded == bytes, "the base64 part decodes back", destination.Data());
        return;
    }
    const bool xxe = which == 2;
    const std::string table = UUTable(xxe);
    std::unique_ptr<TIdMessageEncoder> encoder;
    if (xxe) encoder = std::make_unique<TIdMessageEncoderXXE>();
    else encoder = std::make_unique<TIdMessageEncoderUUE>();
    encoder->Filename = name;
    // The name stands in the begin line, so one that would break it is refused before anything is written.
    const bool breaksLine = base::HoldsLineBreakOrNul(name);
    try {
        encoder->EncodeToStream(source, destination);
    } catch (const EIdException&) {
        fuzz::Check(breaksLine, "only a name that would break the begin line is refused", name);
        fuzz::Check(destination.Data().empty(), "a refused name writes nothing", destination.Data());
        return;
    }
    fuzz::Check(!breaksLine, "a name that would break the begin line is refused", name);
    const std::vector<std::string> lines = SplitCrLf(destination.Data());
    // The count is tested first because the other conditions index from both ends. An empty source
    // gives exactly three lines: begin, the character for length 0, and end.
    fuzz::Check(lines.size() >= 3 && lines.front() == "begin 660 " + name && lines.back() == "end" &&
                    lines[lines.size() - 2] == std::string(1, table[0]),
                "a block is begin, lines, the empty line and end", destination.Data());
    std::string decoded;
    // Skips the begin line and the last two. 100 bytes make six lines: those at 1 to 3 hold 45, 45
    // and 10 bytes, and 3 + 3 == 6 marks the last piece.
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        const std::string piece = DecodeUULine(lines[i], table);
        fuzz::Check(i + 3 == lines.size() ? !piece.empty() : piece.size() == 45, "block lines hold 45 bytes, the last up to 45",
                    lines[i]);
        decoded += piece;
    }
    fuzz::Check(decoded == bytes, "the block decodes back", destination.Data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_, std::size_t size) {
    FuzzedDataProvider data(data_, size);
    const int which = data.ConsumeIntegralInRange(0, 4);
    const std::string name = data.ConsumeRandomLengthString(16);
    // A second provider over the same input, so that drawing a position and a limit takes nothing
    // from the payload.
    FuzzedDataProvider limits(data_, size);
    const std::string bytes = data.ConsumeRemainingBytesAsString();
    switch (which) {
        case 0:
            CheckBase64Text(bytes);
            CheckLimit(limits, bytes);
            break;
        case 1:
            CheckQuotedPrintable(bytes);
            break;
        default:
            CheckPartEncoders(bytes, which - 2, name);
            break;
    }
    return 0;
}
