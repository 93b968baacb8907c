/*
 * Checks the message encoders, which turn a whole stream or file into lines ending in CR LF: plain
 * base64 lines for MIME, and a begin line, counted lines and an end line for UUE and XXE. The
 * output goes to a WriteOnlyStream, so an encoder that tried to read or seek its destination would
 * fail. Expected lines come from the single-line encoders, and Python reads whole files back. The
 * tests also cover sources that end early, destinations that fail and files that cannot be opened.
 */
#include "coding/IdMessageCoderMIME.h"
#include "coding/IdMessageCoderUUE.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CodingTestSupport.h"
#include "base/Exception.h"
#include "coding/IdCoderMIME.h"
#include "coding/IdCoderUUE.h"
#include "support/SystemPython.h"

namespace {

using coding_test::SplitLines;
using coding_test::WriteOnlyStream;

std::string EncodeMIME(const std::string& bytes) {
    base::TIdReadMemoryStream source(bytes);
    WriteOnlyStream destination;
    TIdMessageEncoderMIME encoder;
    encoder.EncodeToStream(source, destination);
    return destination.Data();
}

TEST(MessageEncoderMIME, LinesOf57BytesAndTheRest) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> lineLengths;
    };
    // 57 bytes are 19 groups and so 76 characters; 56 bytes fill the same 76 with one "=". One
    // byte more starts a line of 4, while 114 gives exactly two lines and no empty third.
    const Case cases[] = {
        {0, {}}, {1, {4}}, {56, {76}}, {57, {76}}, {58, {76, 4}}, {114, {76, 76}}, {115, {76, 76, 4}},
    };
    for (const auto& c : cases) {
        const std::string data(c.size, '\xA5');
        const std::string text = EncodeMIME(data);
        const auto lines = SplitLines(text);
        // Stops the test here, because the loop below indexes lineLengths by the lines found.
        ASSERT_EQ(lines.size(), c.lineLengths.size()) << c.size;
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), c.lineLengths[i]) << c.size;
        // On empty text the size minus 2 would wrap around and substr would throw.
        if (c.size > 0) {
            EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        }
        std::string joined;
        for (const auto& line : lines) joined += line;
        // Holds only because 57 is a multiple of 3: no line but the last can contain fill
        // characters.
        EXPECT_EQ(joined, EncodeTextOnce<TIdEncoderMIME>(data)) << c.size;
    }
    EXPECT_EQ(SplitLines(EncodeMIME(std::string(58, 'x')))[1].substr(2), "==");
}

TEST(MessageEncoderMIME, EncodesFromTheStartAndHandsOnEachBlockOfLines) {
    // Two blocks and a line more: the lines of each block read go on in one write.
    constexpr auto perBlock = TIdMessageEncoderMIME::BytesPerLine * TIdMessageEncoderMIME::LinesPerRead;
    const std::string data(static_cast<std::size_t>(2 * perBlock + 1), 'q');
    base::TIdReadMemoryStream source(data);
    // The encoder has to go back to the start by itself; if it began at byte 100, the text would
    // differ from that of EncodeMIME, whose source starts at 0.
    source.SetPosition(100);
    WriteOnlyStream destination;
    TIdMessageEncoderMIME encoder;
    encoder.EncodeToStream(source, destination);
    // Two full blocks and the single byte left over make one write each.
    EXPECT_EQ(destination.Writes(), 3);
    EXPECT_EQ(destination.Data(), EncodeMIME(data));
    EXPECT_EQ(SplitLines(destination.Data()).size(), 2u * TIdMessageEncoderMIME::LinesPerRead + 1);
}

TEST(MessageEncoderMIME, DestinationFailurePropagatesAndKeepsWrittenBlocks) {
    constexpr auto perBlock = TIdMessageEncoderMIME::BytesPerLine * TIdMessageEncoderMIME::LinesPerRead;
    const std::string data(static_cast<std::size_t>(3 * perBlock), 'z');
    base::TIdReadMemoryStream source(data);
    // Takes two writes and throws on the third.
    WriteOnlyStream destination(2);
    TIdMessageEncoderMIME encoder;
    EXPECT_THROW(encoder.EncodeToStream(source, destination), EIdException);
    // Each line is 76 characters and CR LF, 78 in all. The third block is missing as a whole,
    // since the stream throws before it appends.
    EXPECT_EQ(destination.Data().size(), 2u * TIdMessageEncoderMIME::LinesPerRead * 78u);
}

TEST(MessageEncoder, AFileCutShortWhileReadEndsTheBlock) {
    // 60 of the 500 bytes the size promised: the block ends with them, no empty or repeated lines.
    const std::string data(60, 'k');
    struct Case {
        const char* name;
        std::unique_ptr<TIdMessageEncoder> encoder;
        std::vector<std::string> lines;
    };
    // MIME splits the 60 bytes into 57 and 3, the other two into 45 and 15. With no Filename set
    // the begin line still ends in the blank that stands before the name.
    Case cases[] = {
        {"MIME", std::make_unique<TIdMessageEncoderMIME>(),
         {EncodeTextOnce<TIdEncoderMIME>(data.substr(0, 57)), EncodeTextOnce<TIdEncoderMIME>(data.substr(57))}},
        {"UUE", std::make_unique<TIdMessageEncoderUUE>(),
         {"begin 660 ", EncodeTextOnce<TIdEncoderUUE>(data.substr(0, 45)), EncodeTextOnce<TIdEncoderUUE>(data.substr(45)),
          "`", "end"}},
        {"XXE", std::make_unique<TIdMessageEncoderXXE>(),
         {"begin 660 ", EncodeTextOnce<TIdEncoderXXE>(data.substr(0, 45)), EncodeTextOnce<TIdEncoderXXE>(data.substr(45)),
          "+", "end"}},
    };
    // By reference, since a Case owns its encoder through a unique_ptr and cannot be copied.
    for (auto& c : cases) {
        // The size says 500 but reading gives 0 after byte 60, so an encoder that trusted the size
        // alone would go on making lines without data.
        coding_test::ShrunkSource source(data, 500);
        WriteOnlyStream destination;
        c.encoder->EncodeToStream(source, destination);
        EXPECT_EQ(SplitLines(destination.Data()), c.lines) << c.name;
    }
}

TEST(MessageEncoder, DefaultsAndMissingFileWritesNothing) {
    TIdMessageEncoderMIME encoder;
    EXPECT_EQ(encoder.Filename, "");
    // The digits are a decimal number that is written out as it stands, as "begin 660" shows in
    // the tests of the begin line.
    EXPECT_EQ(encoder.PermissionCode, 660);

    coding_test::TempDir dir;
    const auto missing = (dir.Path() / "CONS0001.usr").string();
    WriteOnlyStream destination;
    try {
        encoder.EncodeFileToStream(missing, destination);
        FAIL() << "a missing file was encoded";
    } catch (const base::EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // The file has to be opened before the first write, so that a failed open leaves nothing half
    // sent.
    EXPECT_EQ(destination.Writes(), 0);
}

TEST(MessageEncoder, RelativePathIsNamedInFull) {
    const std::string name = "delvorin-no-such-file.usr";
    const std::string expected = (std::filesystem::current_path() / name).string();
    // All four spellings name the same file once ".", ".." and doubled separators are folded, and
    // the message has to show that folded full path.
    for (const std::string& path : {name, "./" + name, "receive/../" + name, "receive//.././" + name}) {
        TIdMessageEncoderUUE encoder;
        WriteOnlyStream destination;
        try {
            encoder.EncodeFileToStream(path, destination);
            ADD_FAILURE() << "a missing file was encoded: " << path;
        } catch (const base::EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file \"" + expected + "\". No such file or directory") << path;
        }
        EXPECT_EQ(destination.Writes(), 0) << path;
    }
}

TEST(MessageEncoderMIME, PythonEmailReadsTheFileBack) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    std::mt19937 random(57);
    coding_test::TempDir dir;
    std::vector<std::string> files;
    std::vector<std::string> bodies;
    // The sizes lie on both sides of a group of 3 and of a line of 57; the two large ones end in a
    // partly filled line, 100003 being 1754 lines and 25 bytes.
    for (const std::size_t size : {1u, 2u, 3u, 56u, 57u, 58u, 4096u, 100003u}) {
        files.push_back(coding_test::RandomBytes(random, size));
        const auto path = dir.WriteFile("file" + std::to_string(size), files.back());
        WriteOnlyStream destination;
        TIdMessageEncoderMIME encoder;
        encoder.EncodeFileToStream(path.string(), destination);
        bodies.push_back(destination.Data());
        for (const auto& line : SplitLines(destination.Data())) {
            EXPECT_EQ(line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                      std::string::npos);
            EXPECT_LE(line.size(), 76u);
        }
    }
    // The headers declare a binary part in base64, so get_content returns bytes. A defect found
    // while parsing trips the assert, which ends the script and makes PythonDecode throw.
    const auto decoded = coding_test::PythonDecode(
        "import email, email.policy\n"
        "def decode(data):\n"
        "    m = email.message_from_bytes(b'MIME-Version: 1.0\\r\\nContent-Type: application/octet-stream\\r\\n'\n"
        "        b'Content-Transfer-Encoding: base64\\r\\n\\r\\n' + data, policy=email.policy.SMTP)\n"
        "    assert not m.defects, m.defects\n"
        "    return m.get_content()\n",
        bodies);
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(decoded[i], files[i]) << files[i].size();
}

TEST(MessageEncoderUUE, BeginLinesAndEnd) {
    // One full line of 45 and a line with a single byte.
    const std::string data(46, 'U');
    base::TIdReadMemoryStream source(data);
    WriteOnlyStream destination;
    TIdMessageEncoderUUE encoder;
    encoder.Filename = "CONS0001.usr";
    encoder.EncodeToStream(source, destination);
    const auto lines = SplitLines(destination.Data());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "begin 660 CONS0001.usr");
    EXPECT_EQ(lines[1], EncodeTextOnce<TIdEncoderUUE>(std::string(45, 'U')));
    EXPECT_EQ(lines[1].front(), 'M');
    // Length 1 gives "!"; U is 0x55, which splits into the indexes 21 and 16, "5" and "0", and two
    // fill characters complete the group.
    EXPECT_EQ(lines[2], "!50``");
    // A line of length zero closes the data before the end line.
    EXPECT_EQ(lines[3], "`");
    EXPECT_EQ(lines[4], "end");
    // Checked on the raw text, since SplitLines accepts a last line without CR LF.
    EXPECT_EQ(destination.Data().substr(destination.Data().size() - 5), "end\r\n");

    base::TIdReadMemoryStream empty("");
    WriteOnlyStream xxeDestination;
    TIdMessageEncoderXXE xxe;
    // The code is printed as a plain signed number and the name with its blank unquoted. An empty
    // source still gives a complete block: begin, the zero-length line and end.
    xxe.PermissionCode = -1;
    xxe.Filename = "a b";
    xxe.EncodeToStream(empty, xxeDestination);
    EXPECT_EQ(xxeDestination.Data(), "begin -1 a b\r\n+\r\nend\r\n");
}

TEST(MessageEncoderUUE, PythonReadsTheBlockBack) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    std::mt19937 random(46);
    coding_test::TempDir dir;
    // 914 bytes: 20 full lines and one of 14, whose last group lacks a byte.
    const std::string data = coding_test::RandomBytes(random, 45 * 20 + 14);
    const auto path = dir.WriteFile("block.usr", data);
    WriteOnlyStream destination;
    TIdMessageEncoderUUE encoder;
    // The begin line is expected to carry this bare name and not the folder path the file is
    // opened with.
    encoder.Filename = "block.usr";
    encoder.EncodeFileToStream(path.string(), destination);
    // Splitting after the final CR LF leaves an empty last item, so the block closes with three
    // items and the data lines are those from 1 up to them.
    const auto decoded = coding_test::PythonDecode(
        "import binascii\n"
        "def decode(data):\n"
        "    lines = data.split(b'\\r\\n')\n"
        "    assert lines[0] == b'begin 660 block.usr' and lines[-3:] == [b'`', b'end', b''], lines[-3:]\n"
        "    return b''.join(binascii.a2b_uu(line) for line in lines[1:-3])\n",
        {destination.Data()});
    EXPECT_EQ(decoded[0], data);
}

}  // namespace
