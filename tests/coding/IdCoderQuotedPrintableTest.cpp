/*
 * Checks the quoted-printable encoder: which bytes are escaped, where soft breaks fall, and that
 * blanks at a line's end survive. Fixed pairs pin the exact text, two tests aim at block borders
 * and limits, and random text goes through two Python decoders. Letters supplies unescaped runs of
 * a known length, so that the column at which a line breaks can be counted.
 */
#include "coding/IdCoderQuotedPrintable.h"

#include <gtest/gtest.h>

#include "CodingTestSupport.h"
#include "support/SystemPython.h"

namespace {

struct QpCase {
    const char* name;
    std::string input;
    std::string expected;
};

std::string Letters(std::size_t n) { return std::string(n, 'a'); }

TEST(EncoderQuotedPrintable, EncodesBytesBlanksAndSoftBreaks) {
    // A soft break is due once a line has 72 characters or more, even if a line break or the end
    // of the data follows. An escape is not split: started after 71 letters it ends at 74, and the
    // "=" of the soft break makes 75, the longest line. A blank right before that "=" may stay
    // literal, since it no longer ends the line.
    const QpCase cases[] = {
        {"empty", "", ""},
        {"equals sign", "a=b", "a=3Db"},
        {"high byte", "\xE9", "=E9"},
        {"control and delete", std::string("\x00\x08\x0B\x0C\x1F\x7F\xFF", 7), "=00=08=0B=0C=1F=7F=FF"},
        {"printable range", "!<>~", "!<>~"},
        {"blank before CR LF", "x \r\n", "x=20\r\n"},
        {"blank before LF", "x \n", "x=20\n"},
        {"tab before LF", "\t\n", "=09\n"},
        {"inner blank and tab", "x y\tz", "x y\tz"},
        {"blanks in a row", "a  \r\n", "a =20\r\n"},
        {"line breaks pass", "\r\n\n\r", "\r\n\n\r"},
        {"72 letters and CR LF", Letters(72) + "\r\n", Letters(72) + "=\r\n\r\n"},
        {"71 letters and CR LF", Letters(71) + "\r\n", Letters(71) + "\r\n"},
        {"72 letters at the end", Letters(72), Letters(72) + "="},
        {"73 letters", Letters(73), Letters(72) + "=\r\na"},
        {"a line break restarts the count", Letters(71) + "\n" + Letters(71), Letters(71) + "\n" + Letters(71)},
        {"escape overflows the line", Letters(70) + "\xE9" + "b", Letters(70) + "=E9=\r\nb"},
        {"escape at 71 gives 74", Letters(71) + "=" + "b", Letters(71) + "=3D=\r\nb"},
        {"soft break then line break", Letters(72) + "\n" + "b", Letters(72) + "=\r\n\nb"},
        // A literal blank at the end would be stripped by a decoder.
        {"blank at the end", "a ", "a=20"},
        {"tab at the end", "a\t", "a=09"},
        {"blank before a soft break", Letters(71) + " b", Letters(71) + " =\r\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeTextOnce<TIdEncoderQuotedPrintable>(c.input), c.expected) << c.name;
}

TEST(EncoderQuotedPrintable, ABlankEndingAReadBlockStillSeesTheLineBreak) {
    // Byte 8192 is a blank and byte 8193 a CR: a literal blank there would be lost on decoding.
    std::string input;
    while (input.size() < 8191) input += Letters(60) + "\r\n";
    // The loop stops at 133 * 62 = 8246 bytes, and the cut to 8191 leaves 132 whole lines and 7
    // letters. The last line is therefore short, and no soft break can come between the blank and
    // its CR LF.
    input.resize(8191);
    // Marks the spot, as no other x is in the input.
    input.back() = 'x';
    input += " \r\nend";
    const std::string text = EncodeTextOnce<TIdEncoderQuotedPrintable>(input);
    EXPECT_NE(text.find("x=20\r\nend"), std::string::npos);
    EXPECT_EQ(text.find(" \r\n"), std::string::npos);
}

TEST(EncoderQuotedPrintable, ByteLimitAndUnsizedSource) {
    const std::string bytes = "a=b c\r\n";
    base::TIdReadMemoryStream source(bytes);
    TIdEncoderQuotedPrintable encoder;
    // The limit counts source bytes, not characters written: three bytes give five characters
    // here.
    EXPECT_EQ(encoder.EncodeStream(source, 3), "a=3Db");
    EXPECT_EQ(source.Position(), 3);
    EXPECT_EQ(encoder.EncodeStream(source, 0), "");

    coding_test::UnsizedSource unsized(Letters(9001) + " \r\n");
    const std::string text = encoder.EncodeStream(unsized);
    EXPECT_EQ(unsized.Consumed(), 9004);
    // 9001 letters are 125 lines of 72 and one letter more, so the tail is the last soft break,
    // that letter, the escaped blank and CR LF: 3 + 1 + 3 + 2 = 9 characters.
    EXPECT_EQ(text.substr(text.size() - 9), "=\r\na=20\r\n");
}

// Text as mail carries it: lines with blanks at their ends, "=", bytes above 0x7F, long lines.
std::string RandomText(std::mt19937& random) {
    // Holds no CR or LF, so line breaks come only from the CR LF added to each line. The
    // comparison with bare LF text further down depends on that.
    static const std::string alphabet = std::string("abcXYZ019 \t=.!~") + "\xE9\xFF\x80\xC0\x01\x7F";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> lineLength(0, 180);
    std::uniform_int_distribution<int> lineCount(0, 12);
    std::string text;
    const int lines = lineCount(random);
    for (int i = 0; i < lines; ++i) {
        // About one line in twenty is 9000 bytes long, more than the 8192 at which the block test
        // above places its blank.
        const int length = random() % 20 == 0 ? 9000 : lineLength(random);
        for (int j = 0; j < length; ++j) text += alphabet[pick(random)];
        if (random() % 3 == 0) text += ' ';
        text += "\r\n";
    }
    return text;
}

TEST(EncoderQuotedPrintable, PythonDecodesToTheSameText) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    std::mt19937 random(1220);
    // The texts RandomText builds end in CR LF or are empty, so a blank or tab as the very last
    // byte has to come from this list.
    std::vector<std::string> inputs = {"", " ", "\t", "=", "a \r\n", Letters(72) + "\r\n", Letters(8191) + " \r\n"};
    for (int i = 0; i < 150; ++i) inputs.push_back(RandomText(random));
    std::vector<std::string> encoded;
    for (const auto& input : inputs) encoded.push_back(EncodeTextOnce<TIdEncoderQuotedPrintable>(input));

    // quopri gives the exact bytes; the email package strips trailing white space as RFC 2045
    // decoders must, so a blank written literally at a line's end would show there.
    const auto exact = coding_test::PythonDecode(
        "import quopri\ndef decode(data):\n    return quopri.decodestring(data)\n", encoded);
    // Latin-1 maps each byte to one character and back, so bytes above 0x7F pass through the
    // text-based decoder unchanged.
    const auto stripping = coding_test::PythonDecode(
        "import email.quoprimime as q\n"
        "def decode(data):\n    return q.decode(data.decode('latin-1')).encode('latin-1')\n",
        encoded);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(exact[i], inputs[i]) << i;
        std::string lf = inputs[i];
        // This decoder ends lines with LF alone, so the expected text loses the CR of each pair.
        // After the erase p points at the LF, and the next search goes on from there.
        for (std::size_t p = lf.find("\r\n"); p != std::string::npos; p = lf.find("\r\n", p)) lf.erase(p, 1);
        EXPECT_EQ(stripping[i], lf) << i;
        for (const auto& line : coding_test::SplitLines(encoded[i])) {
            // 75 is the 74 characters of a late escape plus the "=" of the soft break; SplitLines
            // has already taken off the CR LF.
            EXPECT_LE(line.size(), 75u) << i;
            EXPECT_EQ(line.find_first_not_of("\t =!\"#$%&'()*+,-./0123456789:;<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
                      std::string::npos)
                << i;
        }
    }
}

}  // namespace
