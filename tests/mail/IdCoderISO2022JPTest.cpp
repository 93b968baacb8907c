/*
 * Checks the conversion of Shift_JIS bytes to ISO-2022-JP in three ways. A table written by hand
 * covers the edges: half-width katakana with their voice marks, broken pairs and bytes that stand
 * for no character. Random bytes then check only what must hold for whatever input, and a Python
 * script supplies reference pairs in hex for valid text, which FromHex turns back into bytes. The
 * Python test is skipped where the system has no Python.
 */
#include "mail/IdCoderISO2022JP.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/SystemPython.h"

namespace {

// These escape sequences switch to two-byte characters and back to ASCII. The macros repeat them
// because only literals can be joined with the literals beside them in the table.
const std::string kJis = "\x1B$B";
const std::string kAscii = "\x1B(B";
#define TO_JIS "\x1B$B"
#define TO_ASCII "\x1B(B"

struct Case {
    const char* name;
    std::string shiftJis;
    std::string expected;
};

TEST(ConvertToISO2022JP, RunsKatakanaAndBrokenBytes) {
    // A run of two-byte characters opens with one escape sequence and closes before ASCII or at
    // the end. A voice mark merges with the katakana before it where a joined character exists: B6
    // DE gives the single 25 2C, but DC DE gives 25 6F and a separate mark 21 2B. A lead byte with
    // a bad trail becomes "?" and the trail is read anew, so a line break after it survives. A
    // literal is split after \xFA because the "b" would otherwise count as a hex digit.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii passes", "USR 21.06.2010\r\n", "USR 21.06.2010\r\n"},
        {"kanji run ends the line", "\x93\xFA\x96\x7B", TO_JIS "\x46\x7C\x4B\x5C" TO_ASCII},
        {"ascii after a run", "a\x93\xFA" "b\r\n", "a" TO_JIS "\x46\x7C" TO_ASCII "b\r\n"},
        {"trail bytes on both sides of 0x7F and 0x9F", "\x81\x40\x81\x7E\x81\x80\x81\x9E\x81\x9F\x81\xFC",
         TO_JIS "\x21\x21\x21\x5F\x21\x60\x21\x7E\x22\x21\x22\x7E" TO_ASCII},
        {"last lead rows", "\x9F\xFC\xE0\x40\xEF\xFC", TO_JIS "\x5E\x7E\x5F\x21\x7E\x7E" TO_ASCII},
        {"katakana join the run", "\x93\xFA\xB1\xB2", TO_JIS "\x46\x7C\x25\x22\x25\x24" TO_ASCII},
        {"voiced ka", "\xB6\xDE", TO_JIS "\x25\x2C" TO_ASCII},
        {"semi-voiced ha", "\xCA\xDF", TO_JIS "\x25\x51" TO_ASCII},
        {"voiced u", "\xB3\xDE", TO_JIS "\x25\x74" TO_ASCII},
        {"no voiced wa", "\xDC\xDE", TO_JIS "\x25\x6F\x21\x2B" TO_ASCII},
        {"no semi-voiced ka", "\xB6\xDF", TO_JIS "\x25\x2B\x21\x2C" TO_ASCII},
        {"marks alone", "\xDE\xDF", TO_JIS "\x21\x2B\x21\x2C" TO_ASCII},
        {"mark merges once", "\xCA\xDF\xDF", TO_JIS "\x25\x51\x21\x2C" TO_ASCII},
        {"cut-off pair", "a\x93", "a?"},
        {"cut-off pair in a run", "\x93\xFA\x93", TO_JIS "\x46\x7C" TO_ASCII "?"},
        {"bad trail keeps the ascii byte", "\x93\r\x93\x7F\x93 ", "?\r?\x7F? "},
        {"bytes of no character", "\x80\xA0\xFD\xFE\xFF", "?????"},
        {"code page extensions", "\xF0\x40\xFA\x40x", "??x"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertToISO2022JP(c.shiftJis), c.expected) << c.name;
}

TEST(ConvertToISO2022JP, AnyBytesGiveSevenBitTextEndingInAscii) {
    // The fixed seed gives the same inputs on each run, so the index in a failure message finds
    // the same input again.
    std::mt19937 random(2022);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int i = 0; i < 3000; ++i) {
        std::string input(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : input) c = static_cast<char>(byte(random));
        const std::string out = ConvertToISO2022JP(input);
        for (const char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << i;
        // An escape back to ASCII has to follow the last switch to two-byte characters; otherwise
        // text put after the result would be read as Japanese.
        const auto lastJis = out.rfind(kJis);
        if (lastJis != std::string::npos) {
            EXPECT_NE(out.find(kAscii, lastJis), std::string::npos) << i;
        }
    }
}

// Pairs of Shift_JIS bytes and the ISO-2022-JP bytes Python's codecs give for the same text.
const char* const kReference = R"PY(
import random, unicodedata
MARKS = {'\uff9e': '\u309b', '\uff9f': '\u309c'}

def full_width(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if '\uff61' <= c <= '\uff9f':
            if i + 1 < len(text) and text[i + 1] in MARKS:
                joined = unicodedata.normalize('NFKC', c + text[i + 1])
                try:
                    if len(joined) == 1 and joined.encode('iso2022_jp'):
                        out.append(joined); i += 2; continue
                except UnicodeEncodeError:
                    pass
            out.append(MARKS.get(c) or unicodedata.normalize('NFKC', c))
        else:
            out.append(c)
        i += 1
    return ''.join(out)

def emit(kind, text):
    print(kind, text.encode('cp932').hex(), full_width(text).encode('iso2022_jp').hex(), sep=':')

kanji = []
for row in range(0x21, 0x7F):
    for cell in range(0x21, 0x7F):
        code = bytes([0x1B, 0x24, 0x42, row, cell, 0x1B, 0x28, 0x42])
        try:
            u = code.decode('iso2022_jp')
            sjis = u.encode('shift_jis')
        except UnicodeError:
            continue
        if len(u) == 1 and sjis.decode('shift_jis') == u:
            kanji.append(u)
            print('jis', sjis.hex(), code.hex(), sep=':')

kana = [chr(c) for c in range(0xff61, 0xffa0)]
for k in kana:
    for tail in ('', '\uff9e', '\uff9f', 'a'):
        emit('kana', k + tail)

rng = random.Random(2208)
ascii = [chr(c) for c in range(0x20, 0x7f)]
for _ in range(400):
    parts = []
    for _ in range(rng.randint(0, 30)):
        pool = rng.choice((ascii, kanji, kana, kana))
        parts.append(rng.choice(pool))
    line = ''.join(parts) + rng.choice(('', '\r\n'))
    emit('line', line)
)PY";

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Two digits make one byte, "1b24" giving 1B 24. The bound leaves out a single digit at the
    // end, and empty input gives an empty string.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Each output line holds a kind, the Shift_JIS bytes and the expected bytes, parted by colons. The
// script widens half-width katakana before encoding.
TEST(ConvertToISO2022JP, MatchesPythonCodecs) {
    DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON();
    support::ChildProcess python({DELVORIN_SYSTEM_PYTHON, "-c", kReference});
    // The output is read before the wait, since a child with much to print can stall on a full
    // pipe until someone reads it.
    std::istringstream lines(python.ReadAll());
    ASSERT_EQ(python.Wait(), 0);
    int counts[3] = {0, 0, 0};
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        // A line without colons fails here too: adding one to npos wraps to 0, and the second
        // search finds nothing either. Empty hex fields are fine, as in "line::".
        ASSERT_NE(second, std::string::npos) << line;
        const std::string kind = line.substr(0, first);
        const std::string shiftJis = line.substr(first + 1, second - first - 1);
        const std::string expected = line.substr(second + 1);
        counts[kind == "jis" ? 0 : kind == "kana" ? 1 : 2]++;
        EXPECT_EQ(ConvertToISO2022JP(FromHex(shiftJis)), FromHex(expected)) << kind << " " << shiftJis;
    }
    // The counts guard against a script that ends early with success or prints too little, which
    // would leave the loop with few comparisons to fail.
    EXPECT_GT(counts[0], 6800);  // the whole of JIS X 0208
    // The code points FF61 to FF9F are 63 characters, each sent alone, with either voice mark and
    // with an "a".
    EXPECT_EQ(counts[1], 63 * 4);
    EXPECT_EQ(counts[2], 400);
}

}  // namespace
