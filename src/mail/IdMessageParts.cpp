/*
 * Owns a message's parts and keeps the attachment encoding name paired with its registry entry.
 * TallyParts sorts the parts by type into counts; the header builder calls it before reading them,
 * since Delete does not adjust them.
 */
#include "mail/IdMessageParts.h"

#include "base/Exception.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessageEncoderList.h"
#include "mail/IdMessageException.h"
#include "mail/IdText.h"

TIdMessagePart& TIdMessagePart::Create(TIdMessageParts&) {
    throw EIdCanNotCreateMessagePart("TIdMessagePart can not be created.  Use descendant classes. ");
}

TIdMessageParts::TIdMessageParts(TIdMessage* owner)
    : owner_(owner), attachmentEncoding_("MIME"), encoderInfo_(&TIdMessageEncoderList::FindEncoder("MIME")) {}

TIdMessageParts::~TIdMessageParts() = default;

TIdMessagePart& TIdMessageParts::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *parts_[static_cast<std::size_t>(index)];
}

// The discarded lookup is there for its range check, as erasing a bad position would be undefined.
void TIdMessageParts::Delete(int index) {
    (void)(*this)[index];
    parts_.erase(parts_.begin() + index);
}

void TIdMessageParts::SetAttachmentEncoding(const std::string& name) {
    // An unknown name raises here, before either member changes, so the two stay a pair.
    const TIdMessageEncoderInfo& info = TIdMessageEncoderList::FindEncoder(name);
    encoderInfo_ = &info;
    attachmentEncoding_ = name;
}

void TIdMessageParts::TallyParts() {
    attachmentTally_ = relatedTally_ = textTally_ = 0;
    for (const auto& part : parts_) {
        if (dynamic_cast<const TIdText*>(part.get()) != nullptr) {
            ++textTally_;
        } else if (dynamic_cast<const TIdAttachment*>(part.get()) != nullptr) {
            ++attachmentTally_;
            // An attachment with a Content-ID counts in both tallies: one text and two
            // attachments, one of them with an ID, give 1 text, 2 attachments and 1 related.
            if (!part->ExtraHeaders.ValueOf("Content-ID").empty()) ++relatedTally_;
        }
    }
}
