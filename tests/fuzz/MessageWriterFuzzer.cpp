// The header block and body of any message, as they reach the wire: no bare CR or LF, no line that
// begins with a single "." (so none can end the data), and a header block of fields and their
// continuations only. A message the writer refuses must still leave nothing else on the wire.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "fuzz/FuzzSupport.h"
#include "mail/IdAttachment.h"
#include "mail/IdText.h"
#include "smtp/IdMessageClient.h"
#include "smtp/MessageFixtures.h"
#include "support/FailingHandler.h"

namespace {

// Hands out the random pieces of a message from one provider, held by reference, so the provider
// must outlive it. The order of the calls decides which input bytes go where, so moving a draw
// changes the message that a saved input builds.
class Draw {
public:
    explicit Draw(FuzzedDataProvider& data) : data_(data) {}

    std::string Text(std::size_t max) { return data_.ConsumeRandomLengthString(max); }
    // A text line, which may itself hold CR or LF.
    std::string Line(std::size_t max) {
        std::string line = Text(max);
        // CheckWire finds part headers by the boundary prefix at the start of a line. A drawn line
        // with NextPart in it could pass for a boundary, so the flag goes up, stays up, and turns
        // the part header check off.
        if (line.find("NextPart") != std::string::npos) boundaryLike = true;
        return line;
    }
    void Lines(base::TStringList& into, int max, std::size_t length) {
        const int count = data_.ConsumeIntegralInRange(0, max);
        // A coin toss puts a dot in front, so that the dot doubling tested in CheckWire is reached
        // often.
        for (int i = 0; i < count; ++i) into.Add(data_.ConsumeBool() ? "." + Line(length) : Line(length));
    }
    template <std::size_t N>
    std::string OneOf(const char* const (&choices)[N]) {
        return choices[data_.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    }
    bool Bool() { return data_.ConsumeBool(); }
    int Int(int low, int high) { return data_.ConsumeIntegralInRange(low, high); }

    bool boundaryLike = false;

private:
    FuzzedDataProvider& data_;
};

std::unique_ptr<TIdMessage> DrawMessage(Draw& draw, std::vector<std::string>& files) {
    static const char* const kLocales[] = {"ru_RU.UTF-8", "ja_JP.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8", "ko_KR.UTF-8", "C"};
    static const char* const kTransfers[] = {"", "base64", "BASE64", "quoted-printable", "7bit", "x-token"};
    static const char* const kTypes[] = {"", "text/plain", "text/html", "application/octet-stream"};
    static const char* const kCharSets[] = {"", "koi8-r", "windows-1251"};
    static const char* const kEncoders[] = {"MIME", "UUE", "XXE"};

    auto message = smtptest::NewMessage();
    message->UseLocale(platform::LocaleFromName(draw.OneOf(kLocales)));
    message->From.Name = draw.Text(40);
    message->From.Address = draw.Text(30);
    message->Subject = draw.Text(120);
    // Random text need not parse as addresses. The first failure skips the rest of the block, its
    // draws included, and the message goes on with whatever the lists hold by then.
    try {
        message->Recipients.SetAddressesText(draw.Text(80));
        if (draw.Bool()) message->CCList.SetAddressesText(draw.Text(60));
        if (draw.Bool()) message->ReplyTo.SetAddressesText(draw.Text(40));
    } catch (const EIdEmailParseError&) {
    }
    if (draw.Bool()) message->Organization = draw.Text(60);
    if (draw.Bool()) message->References = draw.Text(40);
    if (draw.Bool()) message->ReceiptRecipient.Name = draw.Text(20), message->ReceiptRecipient.Address = draw.Text(20);
    if (draw.Bool()) message->Sender.Address = draw.Text(20);
    message->Priority = static_cast<TIdMessagePriority>(draw.Int(0, 4));
    message->CharSet = draw.OneOf(kCharSets);
    if (draw.Bool()) message->ContentType = draw.OneOf(kTypes);
    if (draw.Bool()) message->ContentTransferEncoding = draw.OneOf(kTransfers);
    if (draw.Bool()) message->StoredHeaders.Add(draw.Text(60));
    if (draw.Bool()) message->ExtraHeaders.Add(draw.Text(60));
    draw.Lines(message->Body, 6, 100);
    // One value in sixteen sets NoEncode and replaces the stored headers with up to three random
    // lines. These need not be fields, which is why CheckWire skips its header checks for such a
    // message.
    if (draw.Int(0, 15) == 0) {
        message->NoEncode = true;
        message->StoredHeaders.Clear();
        draw.Lines(message->StoredHeaders, 3, 60);
    }
    if (draw.Bool()) message->SetEncoding(TIdMessageEncoding::meUU);
    message->SetAttachmentEncoding(draw.OneOf(kEncoders));

    const int parts = draw.Int(0, 3);
    for (int i = 0; i < parts; ++i) {
        if (draw.Bool()) {
            TIdText& text = TIdText::Create(message->Parts);
            draw.Lines(text.TextLines, 5, 100);
            if (draw.Bool()) text.SetContentType(draw.OneOf(kTypes));
            if (draw.Bool()) text.SetContentTransfer(draw.OneOf(kTransfers));
            if (draw.Bool()) text.ExtraHeaders.Add(draw.Text(40));
            continue;
        }
        // ScratchPath returns the same path for the whole process, so the index keeps the
        // attachments of one message apart, and later runs overwrite the same files.
        const std::string path = fuzz::ScratchPath("part") + "-" + std::to_string(i);
        fuzz::WriteFile(path, draw.Text(300));
        files.push_back(path);
        TIdAttachment& attachment = TIdAttachment::Create(message->Parts, path);
        attachment.AnnouncedName = draw.Bool() ? "CONS0001.USR" : draw.Text(20);
        if (draw.Bool()) attachment.SetContentTransfer(draw.OneOf(kTransfers));
        if (draw.Bool()) attachment.SetContentType(draw.OneOf(kTypes));
        if (draw.Bool()) attachment.ExtraHeaders.Add(draw.Text(40));
        if (draw.Bool()) attachment.ExtraHeaders.Add("Content-ID: <" + draw.Text(10) + ">");
    }
    return message;
}

// Needs a colon with at least one character before it, all of them in 0x21 to 0x7E: "Subject: x"
// passes, ": x" and "Sub ject: x" do not.
bool IsFieldLine(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (static_cast<unsigned char>(line[i]) < 0x21 || static_cast<unsigned char>(line[i]) > 0x7E) return false;
    return true;
}

// A leading blank is not enough: a line of blanks alone is turned down, because some byte has to
// be above 0x20.
bool IsContinuationLine(const std::string& line) {
    if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return false;
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 0x20) return true;
    return false;
}

// The lines of a header block (or part header) from `from` to its empty line.
void CheckHeaderLines(const std::vector<std::string>& lines, std::size_t from, const std::string& wire) {
    // The first line has to be a field, as nothing stands before it to continue. The loop also
    // stops where the lines run out, so a block cut short by a refusal is checked as far as it
    // goes.
    for (std::size_t i = from; i < lines.size() && !lines[i].empty(); ++i) {
        const bool first = i == from;
        fuzz::Check(IsFieldLine(lines[i]) || (!first && IsContinuationLine(lines[i])),
                    "every header line is a field or continues one", lines[i].empty() ? wire : lines[i]);
    }
}

void CheckWire(const std::string& wire, bool noEncode, bool boundaryLike) {
    for (std::size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] == '\r') fuzz::Check(i + 1 < wire.size() && wire[i + 1] == '\n', "no bare CR on the wire", wire.substr(i > 40 ? i - 40 : 0, 80));
        if (wire[i] == '\n') fuzz::Check(i > 0 && wire[i - 1] == '\r', "no bare LF on the wire", wire.substr(i > 40 ? i - 40 : 0, 80));
    }
    std::vector<std::string> lines;
    // Collects only lines ended by CR LF. A last piece without one has been through the CR and LF
    // test above but is not looked at further.
    for (std::size_t start = 0, at; (at = wire.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(wire.substr(start, at - start));
    // A lone "." fails as well, so the line that ends the data must not be among what WriteMessage
    // sends.
    for (const std::string& line : lines)
        fuzz::Check(line.empty() || line[0] != '.' || line.compare(0, 2, "..") == 0, "every line that starts with a dot has it doubled", line);
    if (noEncode) return;
    CheckHeaderLines(lines, 0, wire);
    if (boundaryLike) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A boundary that ends in "--" closes its multipart, so no part header follows it. The
        // prefix test comes first and guarantees 13 characters, which keeps size() - 2 from
        // wrapping around.
        if (lines[i].rfind("--=_NextPart_", 0) == 0 && lines[i].compare(lines[i].size() - 2, 2, "--") != 0)
            CheckHeaderLines(lines, i + 1, wire);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    Draw draw(data);
    std::vector<std::string> files;
    std::unique_ptr<TIdMessage> message = DrawMessage(draw, files);

    // Declared before the client, which is given its address, so that it is destroyed after the
    // client.
    testsupport::FailingHandler handler;
    TIdMessageClient client;
    client.SetIOHandler(&handler);
    client.ConnectToHost(0);
    try {
        client.WriteMessage(*message);
    } catch (const base::Exception&) {
        // A refusal; what went out before it must still be sound.
    }
    // Stands before the checks because a failed one aborts, and the bytes would then not be shown.
    if (std::getenv("FUZZ_DUMP") != nullptr) std::fwrite(handler.Sent.data(), 1, handler.Sent.size(), stderr);
    CheckWire(handler.Sent, message->NoEncode, draw.boundaryLike);
    return 0;
}
