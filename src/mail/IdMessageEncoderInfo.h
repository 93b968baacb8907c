#pragma once
// Registry entries: which part encoder an attachment encoding name creates, and how a message that
// uses it prepares its headers.
#include "coding/IdMessageCoder.h"

class TIdMessage;

class TIdMessageEncoderInfo {
public:
    explicit TIdMessageEncoderInfo(TIdMessageEncoderClass encoderClass) : EncoderClass(encoderClass) {}
    virtual ~TIdMessageEncoderInfo() = default;
    TIdMessageEncoderInfo(const TIdMessageEncoderInfo&) = delete;
    TIdMessageEncoderInfo& operator=(const TIdMessageEncoderInfo&) = delete;

    virtual void PrepareMessageHeaders(TIdMessage& message) const;

    TIdMessageEncoderClass EncoderClass;
};

// Sets the multipart content type of a message that has parts from the counts it has just made.
class TIdMessageEncoderInfoMIME : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoMIME();
    void PrepareMessageHeaders(TIdMessage& message) const override;
};

class TIdMessageEncoderInfoUUE : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoUUE();
};

class TIdMessageEncoderInfoXXE : public TIdMessageEncoderInfo {
public:
    TIdMessageEncoderInfoXXE();
};
