#pragma once
// The transport's exception family: the socket handler, the connection and the replies.
#include <string>
#include <utility>

#include "base/Exception.h"
#include "platform/SysError.h"

// An error that ends an operation without being a fault of this program (the peer hung up).
class EIdSilentException : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdSocketHandleError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdTCPConnectionError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdStackError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};

class EIdCouldNotBindSocket : public EIdSocketHandleError {
public:
    EIdCouldNotBindSocket() : EIdSocketHandleError("Could not bind socket. Address and port are already in use.") {}
};

class EIdConnectTimeout : public EIdException {
public:
    EIdConnectTimeout() : EIdException("Connect timed out.") {}
};

class EIdConnectException : public EIdException {
public:
    using EIdException::EIdException;
};

// "Socket Error # <code>" CR LF and the code's text (empty for a code without one).
class EIdSocketError : public EIdException {
public:
    explicit EIdSocketError(const platform::SysError& error);
    int ErrorCode() const noexcept { return errorCode_; }

    static std::string MessageOf(const platform::SysError& error);

private:
    int errorCode_;
};

class EIdClosedSocket : public EIdException {
public:
    EIdClosedSocket() : EIdException("Disconnected.") {}
};

class EIdStackInitializationFailed : public EIdStackError {
public:
    EIdStackInitializationFailed() : EIdStackError("Winsock Initialization Error.") {}
};

class EIdWS2StubError : public EIdException {
public:
    using EIdException::EIdException;
};

class EIdAlreadyConnected : public EIdException {
public:
    EIdAlreadyConnected() : EIdException("Already connected.") {}
};

class EIdConnClosedGracefully : public EIdSilentException {
public:
    EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
};

class EIdNotConnected : public EIdTCPConnectionError {
public:
    EIdNotConnected() : EIdTCPConnectionError("Not Connected") {}
};

class EIdReadTimeout : public EIdException {
public:
    EIdReadTimeout() : EIdException("Read Timeout") {}

protected:
    explicit EIdReadTimeout(std::string message) : EIdException(std::move(message)) {}
};

// A reply that kept coming, a byte now and then, for longer than the read time-out allows a whole
// reply.
class EIdReplyTimeout : public EIdReadTimeout {
public:
    explicit EIdReplyTimeout(int limitMs)
        : EIdReadTimeout("Read Timeout: the reply did not end within " + std::to_string(limitMs) + " ms") {}
};

// A reply of more lines or bytes than a connection takes.
class EIdReplyTooLong : public EIdException {
public:
    EIdReplyTooLong(long long limit, const char* unit)
        : EIdException("Reply too long: more than " + std::to_string(limit) + " " + unit) {}
};

// A write that made no progress within the time-out: the peer stopped taking data.
class EIdWriteTimeout : public EIdException {
public:
    explicit EIdWriteTimeout(int limitMs)
        : EIdException("Write Timeout: the peer took no data for " + std::to_string(limitMs) + " ms") {}
};

class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};

class EIdNotEnoughDataInBuffer : public EIdTCPConnectionError {
public:
    EIdNotEnoughDataInBuffer() : EIdTCPConnectionError("Not enough data in buffer.") {}
};

// A reply whose code the caller did not allow; the message is the reply's text.
class EIdProtocolReplyError : public EIdException {
public:
    EIdProtocolReplyError(int replyCode, std::string message)
        : EIdException(std::move(message)), replyCode_(replyCode) {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    int replyCode_;
};
