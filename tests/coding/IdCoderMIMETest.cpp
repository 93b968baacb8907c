/*
 * Checks the base64 encoder against fixed pairs, against byte limits on sources with and without a
 * size, and against Python's decoder. The limit tests look at the source position as well as the
 * text, because callers go on reading from the same source after a limited call.
 */
#include "coding/IdCoderMIME.h"

#include <gtest/gtest.h>

#include "CodingTestSupport.h"
#include "base/Exception.h"
#include "support/SystemPython.h"

namespace {

struct Base64Case {
    std::string input;
    std::string expected;
};

TEST(EncoderMIME, EncodesGroupsAndFillsTheLastOne) {
    // "f" is 0x66, bits 011001 10: index 25 gives Z, the rest padded with zeros is 32 and gives g,
    // then two fill characters. The 0xFF and 0xFB rows reach the last two table entries, 63 and
    // 62.
    const Base64Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xFF\xFF\xFF", "////"},
        {"\xFB\xEF\xBE", "++++"},
        {"\xFF", "/w=="},
        {"\xFF\xFF", "//8="},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeTextOnce<TIdEncoderMIME>(c.input), c.expected) << c.input;
}

TEST(EncoderMIME, ByteLimitStopsAtTheSourceEnd) {
    const std::string bytes(30, 'x');
    base::TIdReadMemoryStream source(bytes);
    source.SetPosition(20);
    TIdEncoderMIME encoder;
    const std::string text = encoder.EncodeStream(source, 57);
    // Ten bytes are left from position 20, so three full groups and one with a single byte: 4 * 4
    // = 16 characters, the last two of them fill.
    EXPECT_EQ(text.size(), 16u);
    EXPECT_EQ(text.substr(14), "==");
    EXPECT_EQ(source.Position(), 30);
    EXPECT_EQ(encoder.EncodeStream(source, 57), "");
}

TEST(EncoderMIME, ByteLimitTakesOnlyWhatItAllows) {
    const std::string bytes = "foobar";
    base::TIdReadMemoryStream source(bytes);
    TIdEncoderMIME encoder;
    EXPECT_EQ(encoder.EncodeStream(source, 3), "Zm9v");
    EXPECT_EQ(source.Position(), 3);
    // A limit of 0 encodes nothing, while leaving the limit out, as below, reads to the end.
    EXPECT_EQ(encoder.EncodeStream(source, 0), "");
    EXPECT_EQ(source.Position(), 3);
    EXPECT_EQ(encoder.EncodeStream(source), "YmFy");
}

TEST(EncoderMIME, UnevenLimitFailsBeforeReading) {
    // None of these is a multiple of 3. Some are below the 100 bytes present and one is far above,
    // so the limit itself is judged and not what the source holds.
    for (const std::int64_t limit : {56, 1, 2, 58, 2147483645}) {
        const std::string bytes(100, 'x');
        base::TIdReadMemoryStream source(bytes);
        TIdEncoderMIME encoder;
        try {
            encoder.EncodeStream(source, limit);
            ADD_FAILURE() << "limit " << limit << " accepted";
        } catch (const EIdException& e) {
            EXPECT_EQ(e.Message(), "Uneven size in Encode.");
        }
        EXPECT_EQ(source.Position(), 0) << limit;
    }
}

TEST(EncoderMIME, ReadsASourceThatHasNoSize) {
    coding_test::UnsizedSource source("foobar-foobar");
    TIdEncoderMIME encoder;
    // The source gives 7 bytes and then 2, so the encoder has to read again before it closes a
    // group. Stopping at exactly 9 leaves "obar" for the next call.
    EXPECT_EQ(encoder.EncodeStream(source, 9), "Zm9vYmFyLWZv");
    EXPECT_EQ(source.Consumed(), 9);
    EXPECT_EQ(encoder.EncodeStream(source), "b2Jhcg==");
}

TEST(EncoderMIME, AShortCodingTableIsRefusedNotOverrun) {
    TIdEncoderMIME encoder;
    encoder.CodingTable = "ABC";
    // Three 0xFF bytes ask for index 63 in a table of three characters.
    EXPECT_THROW(encoder.EncodeText("\xFF\xFF\xFF"), EIdException);
}

TEST(EncoderMIME, PythonDecodesRandomInputsToTheSameBytes) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    std::mt19937 random(20261220);
    std::vector<std::string> inputs;
    for (std::size_t size = 0; size <= 120; ++size) inputs.push_back(coding_test::RandomBytes(random, size));
    inputs.push_back(coding_test::RandomBytes(random, 65536 + 1));
    std::vector<std::string> encoded;
    for (const auto& input : inputs) encoded.push_back(EncodeTextOnce<TIdEncoderMIME>(input));
    // With validate=True Python rejects characters outside the alphabet instead of skipping them.
    const auto decoded = coding_test::PythonDecode(
        "import base64\ndef decode(data):\n    return base64.b64decode(data, validate=True)\n", encoded);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(decoded[i], inputs[i]) << "size " << inputs[i].size();
        EXPECT_EQ(encoded[i].find_first_of("\r\n"), std::string::npos);
    }
}

}  // namespace
