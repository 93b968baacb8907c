/*
 * Turns a message object into the lines sent during the data phase. WriteMessage sends either
 * stored headers and body as they stand, or a freshly built header block and then a body whose
 * layout WriteMessageBody picks from the part counts: plain lines, text parts alone, or a letter
 * with attachments. Building the header block also counts the parts, so it must come before the
 * body. CheckMessage runs the same header checks beforehand and writes nothing. Text from the
 * message has its leading dots doubled on the way out; WriteLine serves for lines that cannot
 * begin with a dot.
 */
#include "smtp/IdMessageClient.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/TextUtil.h"
#include "coding/IdCoderQuotedPrintable.h"
#include "coding/IdMessageCoder.h"
#include "mail/IdAttachment.h"
#include "mail/IdCoderHeader.h"
#include "mail/IdCoderISO2022JP.h"
#include "mail/IdMessage.h"
#include "mail/IdMessageEncoderInfo.h"
#include "mail/IdMessageException.h"
#include "mail/IdMessageHeader.h"
#include "mail/IdText.h"
#include "smtp/IdDotStuffingStream.h"
#include "smtp/IdTCPStream.h"

namespace {

// Ends the work bracket on every path.
class WriteWorkBracket {
public:
    explicit WriteWorkBracket(TIdComponent& component) : component_(component) {
        component_.BeginWork(TWorkMode::wmWrite, 0);
    }
    ~WriteWorkBracket() { component_.EndWork(TWorkMode::wmWrite); }
    // A copy would call EndWork a second time for a single BeginWork.
    WriteWorkBracket(const WriteWorkBracket&) = delete;
    WriteWorkBracket& operator=(const WriteWorkBracket&) = delete;

private:
    TIdComponent& component_;
};

// The cast matters where char is signed: the byte 0xE9 would compare as -23 and never count as
// above 0x7F.
bool HasEightBitBytes(const base::TStringList& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
    });
}

// Part header values come from the program's callers (a file name among them); a line break in
// one would start header lines of its own.
void CheckPartHeaderLine(std::string_view line, std::string_view what = "Part header line") {
    if (base::HoldsLineBreakOrNul(line))
        throw EIdMessageException(std::string(what) + " refused: it holds CR, LF or NUL");
}

// A part's extra lines follow its own header lines, so each must be a field or continue one; an
// empty one would end the part header early.
void CheckPartExtraHeaders(const base::TStringList& lines) {
    for (const std::string& line : lines) {
        // HeaderLineFault answers with the reason as text, and an empty answer means that the line
        // may go out.
        const std::string fault = HeaderLineFault(line, false);
        if (!fault.empty()) throw EIdMessageException("Part header line refused: " + fault);
    }
}

// A MIME parameter value in quotes: a quote or backslash in it is escaped, so that a name such as
// CONS"; x=y.usr reads back as itself and not as a name and a parameter of its own.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // The escape goes in before the character it protects, so a"b\c comes out as "a\"b\\c".
        // CR, LF and NUL pass through unchanged here; CheckPartHeaderLine refuses them once the
        // whole line is built.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

TIdMessageClient::TIdMessageClient(TIdBaseComponent* owner) : TIdTCPClient(owner) {}

// Builds the line in line_ and writes stuffed_ instead only when Transform reports a change: "."
// leaves as ".." and "a" leaves straight from line_. Both buffers are members, so their memory
// serves the next line too.
void TIdMessageClient::WriteDataLine(std::string_view line) {
    line_.assign(line).append("\r\n");
    // A fresh state says that the connection stands at the start of a line, so whatever was
    // written before must have ended with CR LF.
    TIdDotStuffingStream::LineState state;
    WriteText(TIdDotStuffingStream::Transform(line_, state, stuffed_) ? stuffed_ : line_);
}

void TIdMessageClient::WriteMessage(TIdMessage& message, bool HeadersOnly) {
    if (message.NoEncode) {
        for (const std::string& line : message.StoredHeaders) WriteDataLine(line);
        // The separator goes out even when only the headers are wanted.
        WriteLine("");
        if (!HeadersOnly)
            for (const std::string& line : message.Body) WriteDataLine(line);
        return;
    }
    WriteMessageHeader(message);
    WriteLine("");
    if (!HeadersOnly) WriteMessageBody(message);
}

void TIdMessageClient::WriteMessageHeader(TIdMessage& message) {
    const std::unique_ptr<TIdHeaderList> headers = message.BuildHeaderBlock();
    for (const std::string& line : *headers) WriteDataLine(line);
}

void TIdMessageClient::WritePlainBody(TIdMessage& message) {
    for (const std::string& line : message.Body) WriteDataLine(line);
}

void TIdMessageClient::WriteMessageBody(TIdMessage& message) {
    const bool mime = message.Encoding() == TIdMessageEncoding::meMIME;
    // Starting values only; InitializeCharSet sets them from the message's locale, and the charset
    // it gives ends up in the letter part's Content-Type.
    TTransfer transfer = TTransfer::bit8;
    char headerEncoding = 'B';
    std::string charSet;
    InitializeCharSet(transfer, headerEncoding, charSet, message.LocaleInUse());
    const bool iso2022jp = transfer == TTransfer::iso2022jp;

    WriteWorkBracket bracket(*this);
    // The counts are those of the header block written just before.
    const TIdMessageParts& parts = message.Parts;
    // Attachments are tested first because that layout also takes in text parts; the text-only
    // layout is for messages without attachments.
    if (parts.AttachmentTally() > 0) {
        WriteBodyAndAttachments(message, mime, iso2022jp, charSet);
    } else if (parts.TextTally() >= 1) {
        // The header block announces a multipart body for a single text part too; written as plain
        // lines, the part would be lost to every reader.
        WriteTextParts(message, iso2022jp);
    } else {
        ReportStatus(TIdStatus::hsStatusText, EncodingText);
        if (iso2022jp) {
            for (const std::string& line : message.Body) WriteDataLine(ConvertToISO2022JP(line));
        } else {
            WritePlainBody(message);
        }
    }
}

// Each section opens with its own delimiter, and the one with "--" at its end closes the body. A
// reader finds the sections by these lines, so they must use the same MixedBoundary throughout.
void TIdMessageClient::WriteTextParts(TIdMessage& message, bool iso2022jp) {
    WriteLine(MultipartPreamble);
    WriteLine("");
    for (int i = 0; i < message.Parts.Count(); ++i) {
        auto* text = dynamic_cast<TIdText*>(&message.Parts[i]);
        if (text == nullptr) continue;
        WriteLine(std::string("--") + MixedBoundary);
        ReportStatus(TIdStatus::hsStatusText, EncodingText);
        WriteTextSection(*text, iso2022jp);
    }
    WriteLine(std::string("--") + MixedBoundary + "--");
}

void TIdMessageClient::WriteBodyAndAttachments(TIdMessage& message, bool mime, bool iso2022jp,
                                               const std::string& charSet) {
    // One boundary serves the opening line, the attachment headers and the closing line below;
    // mixing the two would leave a reader unable to find the parts.
    const std::string boundary = message.Parts.RelatedTally() > 0 ? RelatedBoundary : MixedBoundary;
    if (mime) {
        WriteLine(MultipartPreamble);
        WriteLine("");
        // Opens the first part, whose header lines come next. The attachments write their own
        // delimiters: with two of them the boundary appears three times, then once more in its
        // closing form.
        WriteLine("--" + boundary);
    } else {
        WritePlainBody(message);
        WriteLine("");
    }
    // Two or more text parts are versions of one letter, so they are nested in a container with a
    // boundary of its own, which is closed before the first attachment begins.
    if (message.Parts.TextTally() >= 2) {
        WriteLine("Content-Type: multipart/alternative; ");
        WriteLine(std::string("        boundary=\"") + AlternativeBoundary + "\"");
        WriteLine("");
        for (int i = 0; i < message.Parts.Count(); ++i) {
            auto* text = dynamic_cast<TIdText*>(&message.Parts[i]);
            if (text == nullptr) continue;
            WriteLine(std::string("--") + AlternativeBoundary);
            ReportStatus(TIdStatus::hsStatusText, EncodingText);
            WriteTextSection(*text, iso2022jp);
            WriteLine("");
        }
        WriteLine(std::string("--") + AlternativeBoundary + "--");
    } else if (mime) {
        WriteLetterPart(message, iso2022jp, charSet);
    }
    for (int i = 0; i < message.Parts.Count(); ++i) {
        auto* attachment = dynamic_cast<TIdAttachment*>(&message.Parts[i]);
        if (attachment == nullptr) continue;
        ReportStatus(TIdStatus::hsStatusText, EncodingAttachment);
        // Without MIME there are no part headers, and the encoder's output alone follows the body.
        if (mime) WriteAttachmentHeader(*attachment, boundary);
        WriteAttachmentContent(message, *attachment);
        // Ends the last content line if the encoder left it open, so that the next delimiter
        // starts on a line of its own.
        WriteLine("");
    }
    if (mime) WriteLine("--" + boundary + "--");
}

void TIdMessageClient::WriteLetterPart(TIdMessage& message, bool iso2022jp, const std::string& charSet) {
    // Pure 7-bit text needs neither a charset nor an encoding and stays readable as it is.
    if (!HasEightBitBytes(message.Body)) {
        WriteLine("Content-Type: text/plain");
        WriteLine("Content-Transfer-Encoding: 7bit");
        WriteLine("");
        WritePlainBody(message);
        return;
    }
    // 8-bit text marked 7bit and without a charset is shown garbled and may be cut to 7 bits.
    const std::string contentType = "Content-Type: text/plain; charset=" + charSet;
    CheckPartHeaderLine(contentType);
    WriteLine(contentType);
    WriteLine("Content-Transfer-Encoding: quoted-printable");
    WriteLine("");
    if (!iso2022jp) {
        WriteQuotedPrintableLines(message.Body, false);
        return;
    }
    // The label names ISO-2022-JP, so the bytes must be in it before they are encoded.
    base::TStringList converted;
    for (const std::string& line : message.Body) converted.Add(ConvertToISO2022JP(line));
    // The lines are converted already, so false keeps them from being converted again after the
    // encoding.
    WriteQuotedPrintableLines(converted, false);
}

void TIdMessageClient::WriteQuotedPrintableLines(const base::TStringList& lines, bool iso2022jp) {
    for (const std::string& line : lines) {
        // The extra dot is added before encoding, so ".x" is encoded as "..x" and the encoder sees
        // the line at its sent length. A soft break can put another dot at a line start, which is
        // why Apply runs afterwards, told that the text does not begin a line.
        const std::string prefix = !line.empty() && line[0] == '.' ? "." : "";
        std::string encoded = EncodeTextOnce<TIdEncoderQuotedPrintable>(prefix + line + "\r\n");
        if (iso2022jp) encoded = ConvertToISO2022JP(encoded);
        // The first line is already taken care of; lines after a soft break are not.
        WriteText(TIdDotStuffingStream::Apply(encoded, false));
    }
}

// Empty type and transfer values are filled in on the part itself and stay there after the call.
// The header lines are built and checked as a group before the first is written, so a refusal
// leaves no half-written part header.
void TIdMessageClient::WriteTextSection(TIdText& part, bool iso2022jp) {
    if (part.ContentType().empty()) part.SetContentType("text/plain");
    if (part.ContentTransfer().empty()) part.SetContentTransfer("quoted-printable");
    const std::string transfer = part.ContentTransfer();
    const std::string lines[] = {"Content-Type: " + part.ContentType(), "Content-Transfer-Encoding: " + transfer};
    for (const std::string& line : lines) CheckPartHeaderLine(line);
    CheckPartExtraHeaders(part.ExtraHeaders);
    for (const std::string& line : lines) WriteLine(line);
    for (const std::string& line : part.ExtraHeaders) WriteDataLine(line);
    WriteLine("");
    // The comparison ignores case, so "Quoted-Printable" is encoded as well. For another transfer
    // value the lines go out as stored, and TextLines must already fit that label.
    if (base::SameText(transfer, "quoted-printable")) {
        WriteQuotedPrintableLines(part.TextLines, iso2022jp);
    } else {
        for (const std::string& line : part.TextLines) WriteDataLine(line);
    }
    WriteLine("");
}

namespace {

// Fills only what is empty, so a second call changes nothing; CheckMessage and
// WriteAttachmentHeader both rely on that. The transfer is set first because the type's default
// depends on it: an attachment with nothing set becomes base64, attachment and
// application/octet-stream.
void FillAttachmentDefaults(TIdAttachment& part) {
    if (part.ContentTransfer().empty()) part.SetContentTransfer("base64");
    if (part.ContentDisposition().empty()) part.SetContentDisposition("attachment");
    if (part.ContentTransfer() == "base64" && part.ContentType().empty())
        part.SetContentType("application/octet-stream");
}

// Shared by the check and the writing, so that what was checked is what goes out. The indented
// entries continue the field above them, so the order must be kept.
std::vector<std::string> AttachmentHeaderLines(const TIdAttachment& part) {
    const std::string name = Quoted(part.AnnouncedName);
    std::vector<std::string> lines{
        "Content-Type: " + part.ContentType() + ";",
        "        name=" + name,
        "Content-Transfer-Encoding: " + part.ContentTransfer(),
        "Content-Disposition: " + part.ContentDisposition() + ";",
        "        filename=" + name,
    };
    for (const std::string& line : part.ExtraHeaders) lines.push_back(line);
    return lines;
}

// Gives a new encoder on each call, owned by the caller and chosen by the message's encoder
// setting.
std::unique_ptr<TIdMessageEncoder> AttachmentEncoder(TIdMessage& message, const TIdAttachment& part) {
    std::unique_ptr<TIdMessageEncoder> encoder = message.Parts.MessageEncoderInfo().EncoderClass(nullptr);
    encoder->Filename = part.AnnouncedName;
    return encoder;
}

}  // namespace

void TIdMessageClient::CheckMessage(TIdMessage& message) {
    if (message.NoEncode) return;
    // Builds the block (and so counts the parts) only to see whether it is refused.
    message.BuildHeaderBlock();
    const bool mime = message.Encoding() == TIdMessageEncoding::meMIME;
    for (int i = 0; i < message.Parts.Count(); ++i) {
        if (auto* attachment = dynamic_cast<TIdAttachment*>(&message.Parts[i])) {
            if (mime) {
                // The defaults must be in place first, or the lines checked here would differ from
                // those written later. They remain on the attachment.
                FillAttachmentDefaults(*attachment);
                for (const std::string& line : AttachmentHeaderLines(*attachment)) CheckPartHeaderLine(line);
                CheckPartExtraHeaders(attachment->ExtraHeaders);
            }
            // Checked without MIME too, since the encoder is given the announced name in either
            // case.
            AttachmentEncoder(message, *attachment)->CheckFilename();
        } else if (auto* text = dynamic_cast<TIdText*>(&message.Parts[i])) {
            CheckPartExtraHeaders(text->ExtraHeaders);
            // The field names put in front later hold no line break, so checking the bare values
            // gives the same answer as checking the whole lines.
            CheckPartHeaderLine(text->ContentType());
            CheckPartHeaderLine(text->ContentTransfer());
        }
    }
}

void TIdMessageClient::WriteAttachmentHeader(TIdAttachment& part, std::string_view boundary) {
    WriteLine("");
    WriteLine("--" + std::string(boundary));
    // Repeated here because WriteMessage can be called without CheckMessage before it.
    FillAttachmentDefaults(part);
    const std::vector<std::string> lines = AttachmentHeaderLines(part);
    for (const std::string& line : lines) CheckPartHeaderLine(line);
    CheckPartExtraHeaders(part.ExtraHeaders);
    for (const std::string& line : lines) WriteDataLine(line);
    WriteLine("");
}

void TIdMessageClient::WriteAttachmentContent(TIdMessage& message, TIdAttachment& part) {
    // The encoder writes into data, which doubles the dots and passes the lines to connection,
    // which writes to this client. data keeps a reference to connection, so connection must be
    // declared first and outlive it. One filter lasts for the whole attachment because a line may
    // be split between two writes, and only its state tells whether a dot begins a line.
    TIdTCPStream connection(*this);
    TIdDotStuffingStream data(connection);
    AttachmentEncoder(message, part)->EncodeFileToStream(part.SourcePath, data);
}
