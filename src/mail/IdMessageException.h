#pragma once
// The errors of the message model: building a message, its parts, its addresses and its header block.
#include "base/Exception.h"

class EIdMessageException : public EIdException {
public:
    using EIdException::EIdException;
};

// A message part of the abstract base class was asked for.
class EIdCanNotCreateMessagePart : public EIdMessageException {
public:
    using EIdMessageException::EIdMessageException;
};

// An address text that cannot be read ("@ Outside address").
class EIdEmailParseError : public EIdMessageException {
public:
    using EIdMessageException::EIdMessageException;
};

// The local zone offset for the "Date" header could not be obtained.
class EIdFailedToRetreiveTimeZoneInfo : public EIdException {
public:
    using EIdException::EIdException;
};
