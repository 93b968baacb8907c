/*
 * Gives each encoder entry the function that creates its part encoder, and lets the MIME entry
 * write the message's multipart type. UUE and XXE inherit the empty base step, so for them
 * ContentType stays as it was.
 */
#include "mail/IdMessageEncoderInfo.h"

#include <string>

#include "coding/IdMessageCoderMIME.h"
#include "coding/IdMessageCoderUUE.h"
#include "mail/IdMessage.h"

namespace {

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

void TIdMessageEncoderInfo::PrepareMessageHeaders(TIdMessage&) const {}

TIdMessageEncoderInfoMIME::TIdMessageEncoderInfoMIME() : TIdMessageEncoderInfo(&CreateMessageEncoder<TIdMessageEncoderMIME>) {}

void TIdMessageEncoderInfoMIME::PrepareMessageHeaders(TIdMessage& message) const {
    const TIdMessageParts& parts = message.Parts;
    // TallyParts must have run, as the counts are not refreshed here. Related parts are also
    // counted as attachments, so they are tested first; when all counts are 0, ContentType is left
    // alone.
    if (parts.RelatedTally() > 0) {
        message.ContentType = "multipart/related; type=" + Quoted("multipart/alternative") +
                              "; boundary=" + Quoted(RelatedBoundary);
    } else if (parts.AttachmentTally() > 0) {
        message.ContentType = "multipart/mixed; boundary=" + Quoted(MixedBoundary);
    } else if (parts.TextTally() > 0) {
        message.ContentType = "multipart/alternative; boundary=" + Quoted(MixedBoundary);
    }
}

TIdMessageEncoderInfoUUE::TIdMessageEncoderInfoUUE() : TIdMessageEncoderInfo(&CreateMessageEncoder<TIdMessageEncoderUUE>) {}

TIdMessageEncoderInfoXXE::TIdMessageEncoderInfoXXE() : TIdMessageEncoderInfo(&CreateMessageEncoder<TIdMessageEncoderXXE>) {}
