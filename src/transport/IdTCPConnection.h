#pragma once
// One TCP connection: a receive buffer read as lines or bytes, writes (which the socket handler
// gathers), commands with numbered replies, and the detection of the peer's close.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/StringList.h"
#include "transport/IdComponent.h"
#include "transport/IdIOHandler.h"
#include "transport/IdManagedBuffer.h"
#include "transport/IdRFCReply.h"
#include "transport/IdSimpleBuffer.h"

enum class TIdMaxLineAction { maException, maSplit };

// Reply codes a caller accepts; an empty list accepts every code.
using TIdReplyCodes = std::vector<std::int16_t>;
using TNotifyEvent = std::function<void(TIdBaseComponent* ASender)>;

class TIdTCPConnection : public TIdComponent {
public:
    explicit TIdTCPConnection(TIdBaseComponent* owner = nullptr);
    // Closes the socket without a word on the wire, a status report or an event.
    ~TIdTCPConnection() override;

    int MaxLineLength = 16384;  // bytes before the terminator; 0 = no limit
    TIdMaxLineAction MaxLineAction = TIdMaxLineAction::maException;
    // ms; 0 = without limit. Also the longest a whole reply may take, and the longest a write may
    // go without progress.
    int ReadTimeout = 0;
    // A reply of more lines (blank ones too) or bytes than these raises EIdReplyTooLong and drops
    // the socket: a server that never ends its reply must not fill memory. 0 = no limit.
    int MaxReplyLines = 1000;
    std::int64_t MaxReplyBytes = 2 * 1024 * 1024;
    int RecvBufferSize = 32768;
    bool ASCIIFilter = false;
    TNotifyEvent OnDisconnected;

    TIdIOHandler* IOHandler() const noexcept { return ioHandler_; }
    // A handler given here stays the caller's.
    void SetIOHandler(TIdIOHandler* handler);
    bool OwnsSocketHandler() const noexcept { return ownedHandler_ != nullptr; }

    TIdRFCReply& LastReply() noexcept { return lastReply_; }
    const TIdRFCReply& LastReply() const noexcept { return lastReply_; }
    TIdManagedBuffer& ReceivedData() noexcept { return receivedData_; }
    bool ClosedByPeer() const noexcept { return closedByPeer_; }
    bool LineWasSplit() const noexcept { return lineWasSplit_; }

    // May close the socket and fire the disconnect reports when the peer's close has been seen.
    virtual bool IsConnected();

    // An empty terminator is LF (a CR before it goes too); maxLength -1 is MaxLineLength.
    virtual std::string ReadLine(const std::string& terminator = std::string(), int maxLength = -1);
    // Skips lines that trim to nothing; the line returned is trimmed.
    std::string ReadNonEmptyLine(int maxAttempts);
    void ReadBytes(void* buffer, std::int64_t count);

    virtual void WriteText(const std::string& text);
    virtual void WriteLine(const std::string& text = std::string());
    void WriteLines(const base::TStringList& lines);
    void WriteBytes(const void* buffer, std::int64_t count);

    // Writes the line and reads its reply; returns the reply's code.
    virtual int SendCommand(const std::string& text, const TIdReplyCodes& allowedCodes);
    int SendCommand(const std::string& text, std::initializer_list<std::int16_t> allowedCodes);
    // One code; -1 accepts every code.
    int SendCommand(const std::string& text, int allowedCode);

    virtual int ReadReply(const TIdReplyCodes& allowedCodes);
    int ReadReply(std::initializer_list<std::int16_t> allowedCodes);
    int ReadReply(int allowedCode);
    void ReadReplyLines();
    // The low 16 bits of the code, signed, when allowed; else RaiseReplyError.
    virtual int CheckReplyCode(int code, const TIdReplyCodes& allowedCodes);
    // Raises EIdProtocolReplyError from LastReply.
    virtual void RaiseReplyError();

    virtual void CloseConnection();
    // Closes the socket with no status report and no event.
    virtual void DropSocket();

    virtual void ResetInputState();
    virtual bool CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffered);
    virtual std::int64_t ReceiveChunk();

protected:
    virtual void DoOnDisconnected();
    // For a client that creates its own handler.
    void AdoptIOHandler(std::unique_ptr<TIdIOHandler> handler);
    void ReleaseOwnedIOHandler();

private:
    static TIdReplyCodes CodesOf(int allowedCode);
    std::string TakeReceived(std::int64_t count);
    bool LineTooLong(std::int64_t position, std::int64_t searched, int maxLength, std::size_t terminatorLength) const;

    TIdIOHandler* ioHandler_ = nullptr;
    std::unique_ptr<TIdIOHandler> ownedHandler_;
    TIdRFCReply lastReply_;
    TIdManagedBuffer receivedData_;
    TIdSimpleBuffer chunkBuffer_;
    bool closedByPeer_ = false;
    bool lineWasSplit_ = false;
    std::string lineBuffer_;
    // While a reply is read: when the whole of it must have come.
    std::optional<std::chrono::steady_clock::time_point> replyDeadline_;
};
