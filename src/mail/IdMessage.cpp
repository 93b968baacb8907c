#include "mail/IdMessage.h"

#include "mail/IdMessageHeader.h"

TIdMessage::TIdMessage(TIdBaseComponent* owner)
    : TIdBaseComponent(owner), Parts(this), clock_(&platform::SystemClock()) {
    // During construction this virtual call runs this class's version, not an override in a
    // derived class.
    ResetMessage();
}

TIdMessage::~TIdMessage() = default;

void TIdMessage::SetUseNowForDate(bool value) {
    if (value) {
        Date = 0;
    } else if (Date == 0) {
        Date = clock_->Now();
    }
}

void TIdMessage::SetEncoding(TIdMessageEncoding value) {
    encoding_ = value;
    SetAttachmentEncoding(value == TIdMessageEncoding::meUU ? "UUE" : "MIME");
}

void TIdMessage::CharSetHook(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet) {
    // Calling an empty std::function would throw, hence the test; the handler's changes return
    // through the references.
    if (OnInitializeISO) OnInitializeISO(VTransferHeader, VHeaderEncoding, VCharSet);
}

void TIdMessage::ResetMessage() {
    ResetHeaderFields();
    Parts.Clear();
    Body.Clear();
}

void TIdMessage::ResetHeaderFields() {
    CCList.Clear();
    BccList.Clear();
    Date = 0;
    From.SetText("");
    NewsGroups.Clear();
    Organization.clear();
    References.clear();
    MsgId.clear();
    ReplyTo.Clear();
    Subject.clear();
    Recipients.Clear();
    Priority = TIdMessagePriority::mpNormal;
    ReceiptRecipient.SetText("");
    ContentType.clear();
    CharSet.clear();
    ContentTransferEncoding.clear();
    ContentDisposition.clear();
    Sender.SetText("");
    StoredHeaders.Clear();
    ExtraHeaders.Clear();
    MIMEBoundary.Clear();
}

// The :: is needed, as the bare name would find this member, which takes no argument.
std::unique_ptr<TIdHeaderList> TIdMessage::BuildHeaderBlock() { return ::BuildHeaderBlock(*this); }

platform::LocaleInfo TIdMessage::LocaleInUse() const {
    return locale_ ? *locale_ : platform::SystemLocale();
}
