#include "mail/IdMessageHeader.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/TextUtil.h"
#include "mail/IdCoderHeader.h"
#include "mail/IdInternetDate.h"
#include "mail/IdMessage.h"
#include "mail/IdMessageEncoderInfo.h"
#include "mail/IdMessageException.h"

namespace {

constexpr std::string_view kLibraryName = "Delvorin 1.3.5";

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool HasVisibleByte(std::string_view text) {
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as blank.
        if (static_cast<unsigned char>(c) > 0x20) return true;
    }
    return false;
}

// The line with its control bytes spelled out, short enough for an error box.
std::string Shown(std::string_view line) {
    constexpr std::size_t kMaxShown = 60;
    std::string shown;
    // The limit counts input bytes, so the result can be longer: a tab alone takes the four
    // characters \x09.
    for (std::size_t i = 0; i < line.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (line.size() > kMaxShown) shown += "...";
    return shown;
}

// A value may break its line only as a fold: CR LF, then a blank or tab and something visible.
bool IsSafeValue(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The LF of a valid fold is skipped below, so one met here stands alone.
        if (c == '\0' || c == '\n') return false;
        if (c != '\r') continue;
        if (i + 2 >= value.size() || value[i + 1] != '\n' || !IsBlankOrTab(value[i + 2])) return false;
        // The folded line runs to the next CR LF or the end and must show something: in "a\r\n
        // \r\n b" the middle line is one blank, so the value is refused.
        const std::size_t next = value.find("\r\n", i + 2);
        if (!HasVisibleByte(value.substr(i + 2, next == std::string_view::npos ? std::string_view::npos : next - i - 2))) {
            return false;
        }
        ++i;
    }
    return true;
}

bool IsFieldName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Leaves printable ASCII without the blank, so "Subject : x" is refused for the blank
        // before its colon. The colon needs no test, as the caller cuts at the first one.
        if (b < 0x21 || b > 0x7E) return false;
    }
    return true;
}

void CheckLines(const base::TStringList& lines, const std::string& source, bool startsBlock) {
    for (int i = 0; i < lines.Count(); ++i) {
        // Only the first line of a block has no field above it to continue. Extra headers follow
        // fields already written, so they may open with a continuation.
        const std::string fault = HeaderLineFault(lines[i], startsBlock && i == 0);
        if (!fault.empty()) {
            throw EIdMessageException("Refused " + source + " line \"" + Shown(lines[i]) + "\": " + fault);
        }
    }
}

class HeaderBlockBuilder {
public:
    explicit HeaderBlockBuilder(TIdMessage& message) : message_(message) {}

    std::unique_ptr<TIdHeaderList> Build() {
        message_.Parts.TallyParts();
        const bool mime = message_.Encoding() == TIdMessageEncoding::meMIME;
        if (!mime && (message_.Parts.RelatedTally() > 0 || message_.Parts.TextTally() > 0)) {
            throw EIdMessageException("Invalid Encoding. UU only allows Body and Attachments");
        }
        std::string contentType;
        if (mime) {
            // This may write message_.ContentType, so it must come before ContentTypeValue reads
            // it.
            message_.Parts.MessageEncoderInfo().PrepareMessageHeaders(message_);
            contentType = ContentTypeValue();
        }
        InitializeCharSet(transfer_, encoding_, charSet_, message_.LocaleInUse());
        // The handler has the last word on these three values, so fields are encoded only
        // afterwards.
        message_.CharSetHook(transfer_, encoding_, charSet_);

        CheckLines(message_.StoredHeaders, "stored header", true);
        CheckLines(message_.ExtraHeaders, "extra header", false);

        auto list = std::make_unique<TIdHeaderList>();
        list_ = list.get();
        // Fields set later replace a stored field of the same name in place, and an empty value
        // removes it.
        if (!message_.StoredHeaders.Empty()) list_->Assign(message_.StoredHeaders);
        SetFields(mime, contentType);
        list_->AddStrings(message_.ExtraHeaders);
        CheckLines(*list_, "header", true);
        return list;
    }

private:
    std::string ContentTypeValue() const {
        const std::string& type = message_.ContentType;
        const std::string& charSet = message_.CharSet;
        if (charSet.empty()) return type;
        const std::string parameter = "charset=\"" + charSet + "\"";
        // CR LF and a tab form a fold that IsSafeValue accepts and FoldText recognises, so the
        // parameter gets its own continuation line.
        return type.empty() ? parameter : type + ";\r\n\t" + parameter;
    }

    void SetFields(bool mime, const std::string& contentType) {
        TIdMessage& m = message_;
        Put("From", Address(m.From));
        Put("Subject", EncodeHeaderText(m.Subject, "", encoding_, transfer_, charSet_));
        Put("To", ListHeaderForm(m.Recipients, encoding_, transfer_, charSet_));
        Put("Cc", ListHeaderForm(m.CCList, encoding_, transfer_, charSet_));
        Put("Newsgroups", m.NewsGroups.CommaText());
        if (mime) {
            Put("Content-Type", contentType);
            if (m.Parts.Count() > 0) Put("MIME-Version", "1.0");
            Put("Content-Transfer-Encoding", m.ContentTransferEncoding);
        }
        Put("Sender", m.Sender.Text());
        Put("Reply-To", ListHeaderForm(m.ReplyTo, encoding_, transfer_, charSet_));
        Put("Organization", EncodeHeaderText(m.Organization, "", encoding_, transfer_, charSet_));
        Put("Disposition-Notification-To", Address(m.ReceiptRecipient));
        Put("References", m.References);
        const platform::Clock& clock = m.ClockInUse();
        Put("Date", InternetDateText(m.UseNowForDate() ? clock.Now() : m.Date, clock));
        Put("Message-ID", m.MsgId);
        Put("X-Priority", std::to_string(static_cast<int>(m.Priority) + 1));
        Put("X-Library", std::string(kLibraryName));
    }

    std::string Address(const TIdEMailAddressItem& item) const {
        return AddressHeaderForm(item, encoding_, transfer_, charSet_);
    }

    void Put(const char* name, const std::string& value) {
        // Must precede PutValue: folding cuts at any line end and would turn a bare LF into a
        // continuation instead of refusing it.
        if (!IsSafeValue(value)) {
            throw EIdMessageException(std::string("Refused the \"") + name + "\" header: its value \"" + Shown(value) +
                                      "\" holds CR, LF or NUL that would break the header line");
        }
        list_->PutValue(name, value);
    }

    TIdMessage& message_;
    TIdHeaderList* list_ = nullptr;
    TTransfer transfer_ = TTransfer::bit8;
    char encoding_ = 'B';
    std::string charSet_;
};

}  // namespace

std::string HeaderLineFault(std::string_view line, bool first) {
    if (base::HoldsLineBreakOrNul(line)) return "it holds CR, LF or NUL";
    if (!HasVisibleByte(line)) return "it is empty and would end the header";
    // front() is valid here because the test above has ruled out an empty line.
    if (IsBlankOrTab(line.front())) return first ? "it continues no field" : std::string();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsFieldName(line.substr(0, colon))) {
        return "it is neither a field nor a continuation";
    }
    return std::string();
}

std::unique_ptr<TIdHeaderList> BuildHeaderBlock(TIdMessage& message) { return HeaderBlockBuilder(message).Build(); }
