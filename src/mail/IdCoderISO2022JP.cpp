#include "mail/IdCoderISO2022JP.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::string_view kToJIS = "\x1B$B";
constexpr std::string_view kToASCII = "\x1B(B";
constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

// JIS X 0208 codes of the single-byte katakana 0xA1 to 0xDF.
constexpr std::uint16_t kKatakana[63] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529,  // A1-AB
    0x2563, 0x2565, 0x2567, 0x2543, 0x213C,                                                  // AC-B0
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A,                                                  // B1-B5 a
    0x252B, 0x252D, 0x252F, 0x2531, 0x2533,                                                  // B6-BA ka
    0x2535, 0x2537, 0x2539, 0x253B, 0x253D,                                                  // BB-BF sa
    0x253F, 0x2541, 0x2544, 0x2546, 0x2548,                                                  // C0-C4 ta
    0x254A, 0x254B, 0x254C, 0x254D, 0x254E,                                                  // C5-C9 na
    0x254F, 0x2552, 0x2555, 0x2558, 0x255B,                                                  // CA-CE ha
    0x255E, 0x255F, 0x2560, 0x2561, 0x2562,                                                  // CF-D3 ma
    0x2564, 0x2566, 0x2568,                                                                  // D4-D6 ya
    0x2569, 0x256A, 0x256B, 0x256C, 0x256D,                                                  // D7-DB ra
    0x256F, 0x2573, 0x212B, 0x212C,                                                          // DC-DF
};

bool IsKatakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }
bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// Lead bytes from 0xF0 are the code page's own extensions, outside JIS X 0208.
bool IsJISLeadByte(unsigned char b) { return b <= 0xEF; }

// The voiced (or semi-voiced) form of a katakana, or 0 when the combination does not exist.
std::uint16_t Merged(unsigned char kana, unsigned char mark) {
    const std::uint16_t code = kKatakana[kana - 0xA1];
    if (mark == kVoicedMark) {
        if (kana == 0xB3) return 0x2574;                  // u
        if (kana >= 0xB6 && kana <= 0xC4) return code + 1;  // ka, sa, ta rows
        if (kana >= 0xCA && kana <= 0xCE) return code + 1;  // ha row
    } else if (mark == kSemiVoicedMark && kana >= 0xCA && kana <= 0xCE) {
        return code + 2;
    }
    return 0;
}

// The published arithmetic mapping of a Shift_JIS pair to its JIS X 0208 row and cell.
std::uint16_t ShiftJISToJIS(unsigned char lead, unsigned char trail) {
    unsigned row = (lead <= 0x9F ? lead - 0x71u : lead - 0xB1u) * 2 + 1;
    unsigned cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x7Eu;
    } else {
        cell = trail - (trail >= 0x80 ? 0x20u : 0x1Fu);
    }
    return static_cast<std::uint16_t>(row << 8 | cell);
}

class ISO2022JPWriter {
public:
    void Ascii(char c) {
        if (jis_) out_ += kToASCII;
        jis_ = false;
        out_ += c;
    }
    void Jis(std::uint16_t code) {
        if (!jis_) out_ += kToJIS;
        jis_ = true;
        out_ += static_cast<char>(code >> 8);
        out_ += static_cast<char>(code & 0xFF);
    }
    std::string Finish() {
        if (jis_) out_ += kToASCII;
        jis_ = false;
        return std::move(out_);
    }

private:
    std::string out_;
    bool jis_ = false;
};

}  // namespace

std::string ConvertToISO2022JP(std::string_view text) {
    ISO2022JPWriter writer;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = at(i);
        const bool hasNext = i + 1 < text.size();
        if (b < 0x80) {
            writer.Ascii(static_cast<char>(b));
            i += 1;
        } else if (IsKatakana(b)) {
            const std::uint16_t merged = hasNext ? Merged(b, at(i + 1)) : 0;
            writer.Jis(merged != 0 ? merged : kKatakana[b - 0xA1]);
            i += merged != 0 ? 2 : 1;
        } else if (IsLeadByte(b) && hasNext && IsTrailByte(at(i + 1))) {
            if (IsJISLeadByte(b)) {
                writer.Jis(ShiftJISToJIS(b, at(i + 1)));
            } else {
                writer.Ascii('?');
            }
            i += 2;
        } else {
            // A stray trail byte, a cut-off pair or a byte of no character: only it is lost.
            writer.Ascii('?');
            i += 1;
        }
    }
    return writer.Finish();
}
