// Server replies over bytes that arrive in any pieces: each reply is read as its lines call for
// (blank lines skipped, lines trimmed, a multi-line reply ended only by its own code and a blank),
// its code and text are those of its lines, and only an allowed code passes.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <string>
#include <vector>

#include "base/TextUtil.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptedConnection.h"
#include "transport/IdException.h"

namespace {

struct Reply {
    fuzz::ReadEnd end = fuzz::ReadEnd::None;
    std::vector<std::string> lines;
};

std::string NonEmptyLine(fuzz::LineModel& model, fuzz::ReadEnd& end) {
    bool split;
    std::string line;
    do {
        line = base::Trim(model.ReadLine("\n", end, split));
    } while (line.empty() && end == fuzz::ReadEnd::None);
    return line;
}

Reply ModelReply(fuzz::LineModel& model) {
    Reply reply;
    std::string line = NonEmptyLine(model, reply.end);
    if (reply.end != fuzz::ReadEnd::None) return reply;
    reply.lines.push_back(line);
    if (line.size() > 3 && line[3] == '-') {
        const std::string end = line.substr(0, 3) + " ";
        do {
            line = NonEmptyLine(model, reply.end);
            if (reply.end != fuzz::ReadEnd::None) return reply;
            reply.lines.push_back(line);
        } while (line.size() >= 4 && !base::SameText(line.substr(0, 4), end));
    }
    return reply;
}

// The code as a reader of the first line sees it: its first four characters, trimmed, less the
// hyphen of a multi-line reply; a number only when it is all digits after an optional sign.
int CodeOf(const std::string& first) {
    std::string code = base::Trim(first.substr(0, 4));
    if (code.size() == 4 && code[3] == '-') code.resize(3);
    std::size_t i = code.empty() || (code[0] != '+' && code[0] != '-') ? 0 : 1;
    if (i == code.size()) return 0;
    int value = 0;
    for (; i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9') return 0;
        value = value * 10 + (code[i] - '0');
    }
    return code[0] == '-' ? -value : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    testsupport::FailingHandler handler;  // outlives the client, which drops its socket when destroyed
    TIdTCPClient client;
    client.MaxLineLength = data.ConsumeBool() ? 16384 : data.ConsumeIntegralInRange(0, 40);
    client.MaxLineAction = data.ConsumeBool() ? TIdMaxLineAction::maSplit : TIdMaxLineAction::maException;
    client.RecvBufferSize = data.ConsumeIntegralInRange(1, 64);
    TIdReplyCodes allowed;
    const int codes = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < codes; ++i)
        allowed.push_back(data.ConsumeBool() ? data.ConsumeIntegral<std::int16_t>()
                                             : static_cast<std::int16_t>(data.ConsumeIntegralInRange(200, 599)));

    fuzz::Connect(client, handler);
    const fuzz::Script script = fuzz::Feed(data, handler, 40);
    fuzz::LineModel model(script, client.MaxLineLength, client.MaxLineAction == TIdMaxLineAction::maSplit, false);

    for (int replies = 0; replies < 1000; ++replies) {
        const Reply expected = ModelReply(model);
        fuzz::ReadEnd end = fuzz::ReadEnd::None;
        bool refused = false;
        int code = 0;
        try {
            code = client.ReadReply(allowed);
        } catch (const EIdProtocolReplyError& e) {
            refused = true;
            fuzz::Check(e.ReplyCode() == client.LastReply().NumericCode(), "a refusal carries the reply's code");
            fuzz::Check(e.Message() == client.LastReply().Text().Text(), "a refusal carries the reply's text");
        } catch (const EIdConnClosedGracefully&) {
            end = fuzz::ReadEnd::Closed;
        } catch (const EIdReadTimeout&) {
            end = fuzz::ReadEnd::Timeout;
        } catch (const EIdReadLnMaxLineLengthExceeded&) {
            end = fuzz::ReadEnd::TooLong;
        } catch (const EIdReplyTooLong&) {
            // The bound on a reply's lines and bytes lies beyond what the model follows.
            break;
        }
        fuzz::Check(end == expected.end, "reading a reply ends as the bytes call for", script.bytes);
        if (end != fuzz::ReadEnd::None) break;

        const TIdRFCReply& reply = client.LastReply();
        fuzz::Check(reply.Text().Count() == static_cast<int>(expected.lines.size()), "a reply has the lines it was sent",
                    script.bytes);
        for (std::size_t i = 0; i < expected.lines.size(); ++i) {
            const std::string& line = expected.lines[i];
            fuzz::Check(reply.Text()[static_cast<int>(i)] == (line.size() > 4 ? line.substr(4) : ""),
                        "a reply line's text is what follows its code", line);
        }
        const int numeric = CodeOf(expected.lines[0]);
        fuzz::Check(reply.NumericCode() == numeric, "the reply's code is the number its first line starts with",
                    expected.lines[0]);
        const auto shortCode = static_cast<std::int16_t>(static_cast<std::uint16_t>(numeric & 0xFFFF));
        const bool passes = allowed.empty() || std::find(allowed.begin(), allowed.end(), shortCode) != allowed.end();
        fuzz::Check(refused == !passes, "a reply passes exactly when its code is allowed", expected.lines[0]);
        if (!refused) fuzz::Check(code == shortCode, "the code returned is the reply's");
    }
    return 0;
}
