/*
 * Checks the UUE and XXE line encoders, which put a length character in front of the encoded
 * groups and differ in table and fill character. Fixed lines cover the tables and the length
 * character, limits cover the refusals, and Python reads back both kinds with one uu decoder.
 */
#include "coding/IdCoderUUE.h"

#include <gtest/gtest.h>

#include "CodingTestSupport.h"
#include "base/Exception.h"
#include "support/SystemPython.h"

namespace {

TEST(EncoderUUE, TablesAndFill) {
    TIdEncoderUUE uue;
    ASSERT_EQ(uue.CodingTable.size(), 64u);
    // Index 0 is a grave accent, while the other entries checked are the character 0x20 above
    // their index, up to 63 for the underscore.
    EXPECT_EQ(uue.CodingTable.front(), '`');
    EXPECT_EQ(uue.CodingTable.substr(1, 3), "!\"#");
    EXPECT_EQ(uue.CodingTable.back(), '_');
    EXPECT_EQ(uue.FillChar, '`');
    TIdEncoderXXE xxe;
    EXPECT_EQ(xxe.CodingTable.size(), 64u);
    EXPECT_EQ(xxe.FillChar, '+');
}

TEST(EncoderUUE, LineStartsWithItsByteCount) {
    struct Case {
        std::string input;
        std::string uue;
        std::string xxe;
    };
    // "Cat" has length 3, so "#", then the indexes 16, 54, 5 and 52 give "0V%T". A full line of 45
    // bytes starts with M, 0x20 + 45, in UUE and with h, entry 45 of the other table, in XXE.
    const Case cases[] = {
        {"", "`", "+"},
        {"Cat", "#0V%T", "1Eq3o"},
        {"C", "!0P``", "-Ek++"},
        {std::string(45, '\0'), "M" + std::string(60, '`'), "h" + std::string(60, '+')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeTextOnce<TIdEncoderUUE>(c.input), c.uue) << c.input;
        EXPECT_EQ(EncodeTextOnce<TIdEncoderXXE>(c.input), c.xxe) << c.input;
    }
}

TEST(EncoderUUE, UnevenLimitAndOverlongLineFail) {
    const std::string bytes(100, 'x');
    base::TIdReadMemoryStream source(bytes);
    TIdEncoderUUE encoder;
    // 44 is not a multiple of 3 and is refused before a byte is read, so the next call still finds
    // all 100.
    EXPECT_THROW(encoder.EncodeStream(source, 44), EIdException);
    EXPECT_EQ(source.Position(), 0);
    // No length character exists for more than 63 bytes.
    EXPECT_THROW(encoder.EncodeStream(source), EIdException);
}

TEST(EncoderUUE, PythonDecodesEveryLineLength) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    std::mt19937 random(45);
    std::vector<std::string> inputs;
    for (std::size_t size = 0; size <= 45; ++size) inputs.push_back(coding_test::RandomBytes(random, size));
    std::vector<std::string> lines;
    // The first letter tells the Python side which table the line uses; it is cut off before
    // decoding.
    for (const auto& input : inputs) lines.push_back(std::string(1, 'U').append(EncodeTextOnce<TIdEncoderUUE>(input)));
    for (const auto& input : inputs) lines.push_back(std::string(1, 'X').append(EncodeTextOnce<TIdEncoderXXE>(input)));
    // An XXE line is read as a uu line after mapping each character to its table index.
    const auto decoded = coding_test::PythonDecode(
        "import binascii\n"
        "XX = b'+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'\n"
        "def decode(data):\n"
        "    kind, line = data[:1], data[1:]\n"
        "    if kind == b'X':\n"
        "        line = bytes(0x20 + XX.index(c) for c in line)\n"
        "    return binascii.a2b_uu(line)\n",
        lines);
    // The XXE results follow the UUE results for the same 46 inputs, so result 46 belongs to input
    // 0 again.
    for (std::size_t i = 0; i < decoded.size(); ++i) EXPECT_EQ(decoded[i], inputs[i % inputs.size()]) << i;
}

}  // namespace
