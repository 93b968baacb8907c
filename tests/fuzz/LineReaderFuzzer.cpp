// Line reading over bytes that arrive in any pieces: every line, split piece and ending is the one
// that the bytes themselves call for.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptedConnection.h"
#include "transport/IdException.h"

namespace {

// Turns the outcome of one read into a value to compare with the model's. When the read throws,
// line and wasSplit keep what the caller put there; an exception of another type passes through
// and ends the run.
fuzz::ReadEnd ReadOne(TIdTCPClient& client, const std::string& terminator, std::string& line, bool& wasSplit) {
    try {
        line = client.ReadLine(terminator, -1);
        wasSplit = client.LineWasSplit();
        return fuzz::ReadEnd::None;
    } catch (const EIdConnClosedGracefully&) {
        return fuzz::ReadEnd::Closed;
    } catch (const EIdReadTimeout&) {
        return fuzz::ReadEnd::Timeout;
    } catch (const EIdReadLnMaxLineLengthExceeded&) {
        return fuzz::ReadEnd::TooLong;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    static const char* const kTerminators[] = {"", "\n", "\r\n", ".", "\r\n.\r\n", "ab"};
    const std::string terminator = kTerminators[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kTerminators) - 1)];
    testsupport::FailingHandler handler;  // outlives the client, which drops its socket when destroyed
    TIdTCPClient client;
    client.MaxLineLength = data.ConsumeIntegralInRange(0, 48);
    client.MaxLineAction = data.ConsumeBool() ? TIdMaxLineAction::maSplit : TIdMaxLineAction::maException;
    client.RecvBufferSize = data.ConsumeIntegralInRange(1, 64);
    client.ASCIIFilter = data.ConsumeBool();

    fuzz::Connect(client, handler);
    const fuzz::Script script = fuzz::Feed(data, handler, 40);
    // The model is given the client's settings at this point, so they have to be final by now;
    // changing one later would set the two apart.
    fuzz::LineModel model(script, client.MaxLineLength, client.MaxLineAction == TIdMaxLineAction::maSplit,
                          client.ASCIIFilter);
    // The client gets an empty terminator as it is while the model gets LF, so the run also checks
    // that empty means LF.
    const std::string modelTerminator = terminator.empty() ? "\n" : terminator;

    // Model and client read in step, one line each per turn, up to the first end other than None.
    // The bound stops a run whose reads would go on without end.
    for (int reads = 0; reads < 10000; ++reads) {
        std::string expected;
        fuzz::ReadEnd expectedEnd;
        bool expectedSplit;
        expected = model.ReadLine(modelTerminator, expectedEnd, expectedSplit);
        std::string line;
        bool wasSplit = false;
        const fuzz::ReadEnd end = ReadOne(client, terminator, line, wasSplit);
        // The ends are compared before the lines, since a read that failed has no line to compare.
        fuzz::Check(end == expectedEnd, "reading ends as the bytes call for", script.bytes);
        if (end != fuzz::ReadEnd::None) break;
        fuzz::Check(line == expected, "the line is the bytes before the terminator", line);
        fuzz::Check(wasSplit == expectedSplit, "only a piece of an over-long line is marked split", line);
    }
    return 0;
}
