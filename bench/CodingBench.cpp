/*
 * Measures how fast Base64 and quoted-printable encoding run over 64 MiB of generated input,
 * writing to a stream that only counts bytes. Both inputs are built once, on first use, and each
 * benchmark fetches its input before its timed loop so that generation is not measured. The two
 * quoted-printable benchmarks encode the same text, whole and line by line, so their difference
 * shows the cost of an encoder per line.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "NullStream.h"
#include "coding/IdCoderQuotedPrintable.h"
#include "coding/IdMessageCoderMIME.h"

namespace {

// A multiple of 8, which BinaryData needs: it fills eight bytes per step without a bounds check.
constexpr std::size_t kSize = 64u << 20;

const std::string& BinaryData() {
    static const std::string data = [] {
        // The fixed seed gives the same bytes on every run, so results stay comparable.
        std::mt19937_64 random(64);
        std::string bytes(kSize, '\0');
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t word = random();
            // Lowest byte first, by shifts, so the data does not depend on the machine's byte
            // order.
            for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<char>(word >> (8 * j));
        }
        return bytes;
    }();
    return data;
}

// Letter text: Cyrillic words of the Windows code page, ASCII, blanks and CR LF line ends.
const std::string& LetterText() {
    static const std::string text = [] {
        std::mt19937 random(72);
        const std::string words[] = {"\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5", "K+", "2026", "\xF4\xE0\xE9\xEB",
                                     "receive", "LAST_REC.TXT", "=", "\xC2\xF1\xE5\xE3\xEE"};
        std::string t;
        // The last round starts below kSize and adds at most 14 bytes (a 12-byte word and CR LF),
        // so the text never reallocates.
        t.reserve(kSize + 128);
        std::size_t column = 0;
        while (t.size() < kSize) {
            const std::string& w = words[random() % std::size(words)];
            t += w;
            column += w.size();
            // Only word bytes count, not blanks: a line ends with 61 to 72 of them.
            if (column > 60) {
                t += "\r\n";
                column = 0;
            } else {
                t += ' ';
            }
        }
        // The cut to the exact size may fall inside a word or a line end.
        t.resize(kSize);
        return t;
    }();
    return text;
}

void BM_Base64PartEncoder(benchmark::State& state) {
    const std::string& data = BinaryData();
    for (auto _ : state) {
        // A new source each time, since the previous pass has read the old one.
        base::TIdReadMemoryStream source(data);
        NullStream destination;
        TIdMessageEncoderMIME encoder;
        encoder.EncodeToStream(source, destination);
        benchmark::DoNotOptimize(destination.Written);
    }
    // The rate is counted on input bytes, not on the longer encoded output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64PartEncoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QuotedPrintableWhole(benchmark::State& state) {
    const std::string& text = LetterText();
    for (auto _ : state) {
        NullStream destination;
        destination.WriteString(EncodeTextOnce<TIdEncoderQuotedPrintable>(text));
        benchmark::DoNotOptimize(destination.Written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QuotedPrintableWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// As the text-part writer uses it: one encoder per line, each line with its CR LF.
void BM_QuotedPrintableByLine(benchmark::State& state) {
    const std::string& text = LetterText();
    for (auto _ : state) {
        NullStream destination;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            // A CR LF found at 70 gives end 72, so the line keeps it; a last line without one runs
            // to the end of the text.
            end = end == std::string::npos ? text.size() : end + 2;
            destination.WriteString(
                EncodeTextOnce<TIdEncoderQuotedPrintable>(std::string_view(text).substr(start, end - start)));
            start = end;
        }
        benchmark::DoNotOptimize(destination.Written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QuotedPrintableByLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
