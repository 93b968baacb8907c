#pragma once
// The client that writes one message onto the open connection during the data phase: the header
// block, the blank line after it, and the body with its MIME layout. Every line that leaves
// follows the transparency rule (a leading "." is doubled).
#include <string>
#include <string_view>

#include "transport/IdTCPClient.h"

class TIdMessage;
class TIdText;
class TIdAttachment;
namespace base {
class TStringList;
}

class TIdMessageClient : public TIdTCPClient {
public:
    explicit TIdMessageClient(TIdBaseComponent* owner = nullptr);

    // The header block, an empty line and, unless headersOnly, the body; a NoEncode message goes
    // out as its stored header lines and Body, unchanged but for the transparency rule.
    virtual void WriteMessage(TIdMessage& message, bool HeadersOnly = false);
    // The header block that the message builds, one line each.
    virtual void WriteMessageHeader(TIdMessage& message);
    // Everything after the blank line that ends the header block.
    virtual void WriteMessageBody(TIdMessage& message);
    // The Body lines as they are.
    virtual void WritePlainBody(TIdMessage& message);
    // Raises what writing the message would raise for its header block or part header lines, so
    // that a caller can refuse the message before the server takes any of it.
    void CheckMessage(TIdMessage& message);

    // Progress texts reported with hsStatusText.
    static constexpr const char* EncodingText = "Encoding text";
    static constexpr const char* EncodingAttachment = "Encoding attachment";
    static constexpr const char* MultipartPreamble = "This is a multi-part message in MIME format";

protected:
    // One line and CR LF in one write: a CR or LF inside it is a line break (CR LF), and every line
    // start in it follows the transparency rule.
    void WriteDataLine(std::string_view line);

private:
    void WriteTextParts(TIdMessage& message, bool iso2022jp);
    void WriteBodyAndAttachments(TIdMessage& message, bool mime, bool iso2022jp, const std::string& charSet);
    void WriteLetterPart(TIdMessage& message, bool iso2022jp, const std::string& charSet);
    void WriteTextSection(TIdText& part, bool iso2022jp);
    void WriteQuotedPrintableLines(const base::TStringList& lines, bool iso2022jp);
    void WriteAttachmentHeader(TIdAttachment& part, std::string_view boundary);
    void WriteAttachmentContent(TIdMessage& message, TIdAttachment& part);

    // Reused from line to line.
    std::string line_;
    std::string stuffed_;
};
