#pragma once
// The mail message: header values, body lines, addresses, parts, and the header block made from them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "base/StringList.h"
#include "mail/IdCoderHeader.h"
#include "mail/IdEMailAddress.h"
#include "mail/IdHeaderList.h"
#include "mail/IdMIMEBoundary.h"
#include "mail/IdMessageParts.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "transport/IdComponent.h"

// Fixed for every message; the header block's content type and the body's boundary lines share them.
inline constexpr char MixedBoundary[] = "=_NextPart_2rfkelvosadvnqw3nerasdf";
inline constexpr char RelatedBoundary[] = "=_NextPart_2relrfksadvnqelvow3nerasdf";
inline constexpr char AlternativeBoundary[] = "=_NextPart_2altrfkelvosadvnqw3nerasdf";

enum class TIdMessagePriority { mpHighest, mpHigh, mpNormal, mpLow, mpLowest };
enum class TIdMessageEncoding { meMIME, meUU };

// May change the charset set-up of a header block.
using TIdInitializeIsoEvent =
    std::function<void(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet)>;

class TIdMessage : public TIdBaseComponent {
public:
    explicit TIdMessage(TIdBaseComponent* owner = nullptr);
    ~TIdMessage() override;

    std::string Subject;
    TIdEMailAddressItem From;  // its Address is also the envelope sender
    TIdEMailAddressItem Sender;
    TIdEMailAddressList ReplyTo;
    TIdEMailAddressList Recipients;
    TIdEMailAddressList CCList;
    TIdEMailAddressList BccList;  // given to the server only, never written into the header block
    TIdEMailAddressItem ReceiptRecipient;
    std::string Organization;
    std::string References;
    // The "Message-ID" value, angle brackets included; empty: no such field.
    std::string MsgId;
    base::TStringList NewsGroups;
    // 0 means "now" at the time the header block is built.
    base::TDateTime Date = 0;
    TIdMessagePriority Priority = TIdMessagePriority::mpNormal;
    // Replaced by the multipart value whenever the message has parts and uses MIME.
    std::string ContentType;
    std::string CharSet;
    std::string ContentTransferEncoding;
    std::string ContentDisposition;  // kept, never written
    base::TStringList Body;
    TIdHeaderList ExtraHeaders;  // appended to the header block as they stand
    bool NoEncode = false;
    bool NoDecode = false;
    TIdInitializeIsoEvent OnInitializeISO;

    TIdMessageParts Parts;
    TIdHeaderList StoredHeaders;  // the header block starts from a copy of these
    TIdMIMEBoundary MIMEBoundary;

    bool UseNowForDate() const noexcept { return Date == 0; }
    // True clears Date; false fixes Date at the clock's present moment when it was 0.
    void SetUseNowForDate(bool value);

    TIdMessageEncoding Encoding() const noexcept { return encoding_; }
    // meUU also selects the "UUE" attachment encoding, meMIME the "MIME" one.
    void SetEncoding(TIdMessageEncoding value);
    const std::string& AttachmentEncoding() const noexcept { return Parts.AttachmentEncoding(); }
    void SetAttachmentEncoding(const std::string& name) { Parts.SetAttachmentEncoding(name); }

    // Hands the charset set-up to OnInitializeISO when a handler is attached.
    virtual void CharSetHook(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet);
    // Header fields, parts and body emptied; the encodings, NoEncode, NoDecode and OnInitializeISO stay.
    virtual void ResetMessage();
    void ResetHeaderFields();

    // A new header block; see BuildHeaderBlock(TIdMessage&).
    std::unique_ptr<TIdHeaderList> BuildHeaderBlock();

    // The clock and locale the header block is built with; the machine's own unless a test sets them.
    void UseClock(const platform::Clock& clock) noexcept { clock_ = &clock; }
    const platform::Clock& ClockInUse() const noexcept { return *clock_; }
    void UseLocale(platform::LocaleInfo locale) { locale_ = std::move(locale); }
    platform::LocaleInfo LocaleInUse() const;

private:
    TIdMessageEncoding encoding_ = TIdMessageEncoding::meMIME;
    const platform::Clock* clock_;
    std::optional<platform::LocaleInfo> locale_;
};
