#pragma once
// The parts of a message (attachments and text parts) in their order, with the attachment encoding.
#include <memory>
#include <string>
#include <vector>

#include "mail/IdHeaderList.h"

class TIdMessage;
class TIdMessageParts;
class TIdMessageEncoderInfo;

// The base of the two part classes; a part always lives in a collection, which owns it.
class TIdMessagePart {
public:
    virtual ~TIdMessagePart() = default;
    TIdMessagePart(const TIdMessagePart&) = delete;
    TIdMessagePart& operator=(const TIdMessagePart&) = delete;

    // Only the descendants make sense: raises EIdCanNotCreateMessagePart.
    [[noreturn]] static TIdMessagePart& Create(TIdMessageParts& collection);

    TIdMessageParts& Collection() const noexcept { return *collection_; }

    // "Content-Type" and "Content-Transfer-Encoding" of PartHeaders; empty when absent, an empty value removes.
    std::string ContentType() const { return PartHeaders.ValueOf("Content-Type"); }
    void SetContentType(std::string_view value) { PartHeaders.PutValue("Content-Type", value); }
    std::string ContentTransfer() const { return PartHeaders.ValueOf("Content-Transfer-Encoding"); }
    void SetContentTransfer(std::string_view value) { PartHeaders.PutValue("Content-Transfer-Encoding", value); }

    TIdHeaderList PartHeaders;
    // Written after the standard lines of the part.
    TIdHeaderList ExtraHeaders;

protected:
    explicit TIdMessagePart(TIdMessageParts& collection) : collection_(&collection) {}

private:
    TIdMessageParts* collection_;
};

class TIdMessageParts {
public:
    explicit TIdMessageParts(TIdMessage* owner = nullptr);
    ~TIdMessageParts();
    TIdMessageParts(const TIdMessageParts&) = delete;
    TIdMessageParts& operator=(const TIdMessageParts&) = delete;

    TIdMessage* Owner() const noexcept { return owner_; }

    int Count() const noexcept { return static_cast<int>(parts_.size()); }
    // Indexes count from 0; an index outside the collection raises base::EListError.
    TIdMessagePart& operator[](int index) const;
    TIdMessagePart& Items(int index) const { return (*this)[index]; }
    void Delete(int index);
    void Clear() noexcept { parts_.clear(); }

    // Appends a part made for this collection; the part classes' Create calls it.
    template <class Part>
    Part& Adopt(std::unique_ptr<Part> part) {
        Part& added = *part;
        parts_.push_back(std::move(part));
        return added;
    }

    // The part encoder's name; a name the registry lacks raises EIdException and changes nothing.
    const std::string& AttachmentEncoding() const noexcept { return attachmentEncoding_; }
    void SetAttachmentEncoding(const std::string& name);
    const TIdMessageEncoderInfo& MessageEncoderInfo() const noexcept { return *encoderInfo_; }

    void TallyParts();
    int AttachmentTally() const noexcept { return attachmentTally_; }
    // Attachments whose ExtraHeaders give a "Content-ID".
    int RelatedTally() const noexcept { return relatedTally_; }
    int TextTally() const noexcept { return textTally_; }

private:
    TIdMessage* owner_;
    std::vector<std::unique_ptr<TIdMessagePart>> parts_;
    std::string attachmentEncoding_;
    const TIdMessageEncoderInfo* encoderInfo_ = nullptr;
    int attachmentTally_ = 0;
    int relatedTally_ = 0;
    int textTally_ = 0;
};
