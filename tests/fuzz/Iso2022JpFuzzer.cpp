// ISO-2022-JP conversion of any line: the result is 7-bit, every double-byte run is whole pairs of
// JIS X 0208 bytes between ESC "$B" and ESC "(B", the line ends in ASCII, and ASCII-only text passes.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "mail/IdCoderISO2022JP.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const std::string out = ConvertToISO2022JP(text);

    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        fuzz::Check(out == text, "ASCII text passes unchanged", out);
        return 0;
    }
    // An ESC of the input passes as ASCII and could not be told from the shifts.
    if (text.find('\x1B') != std::string::npos) return 0;

    bool jis = false;
    for (std::size_t i = 0; i < out.size();) {
        const auto c = static_cast<unsigned char>(out[i]);
        fuzz::Check(c < 0x80, "the result is 7-bit", out);
        if (c == 0x1B) {
            const std::string shift = out.substr(i, 3);
            fuzz::Check(shift == "\x1B$B" || shift == "\x1B(B", "an escape is a shift to JIS X 0208 or to ASCII", out);
            jis = shift == "\x1B$B";
            i += 3;
            continue;
        }
        if (!jis) {
            ++i;
            continue;
        }
        fuzz::Check(i + 1 < out.size(), "a double-byte run holds whole pairs", out);
        const auto second = static_cast<unsigned char>(out[i + 1]);
        fuzz::Check(c >= 0x21 && c <= 0x7E && second >= 0x21 && second <= 0x7E, "a JIS X 0208 pair is two bytes 0x21 to 0x7E", out);
        i += 2;
    }
    fuzz::Check(!jis, "the line ends in ASCII", out);
    return 0;
}
