#include "transport/IdTCPConnection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "base/TextUtil.h"
#include "platform/Deadline.h"
#include "platform/Socket.h"
#include "platform/WaitStop.h"
#include "transport/IdAbort.h"
#include "transport/IdException.h"

namespace {

// A wait of limitMs (0: without limit), in slices under a stop scope so that a stop asked for by
// another thread is seen.
bool WaitReadableOrStop(TIdIOHandler& handler, int limitMs) {
    const platform::Result<bool> readable = platform::WaitInSlices(
        limitMs > 0 ? limitMs : -1,
        [&handler](int ms) { return platform::Result<bool>(handler.WaitReadable(ms > 0 ? ms : 0)); },
        []() -> platform::Result<bool> { throw EIdAborted(); });
    return readable.Ok() && readable.Value();
}

}  // namespace

TIdTCPConnection::TIdTCPConnection(TIdBaseComponent* owner) : TIdComponent(owner) {}

// Named in full because the derived parts are already destroyed here, so no override can run.
TIdTCPConnection::~TIdTCPConnection() { TIdTCPConnection::DropSocket(); }

void TIdTCPConnection::SetIOHandler(TIdIOHandler* handler) {
    // Setting the current handler again must not reach the reset below, which would free an owned
    // handler still in use.
    if (handler == ioHandler_) return;
    ownedHandler_.reset();
    ioHandler_ = handler;
}

void TIdTCPConnection::AdoptIOHandler(std::unique_ptr<TIdIOHandler> handler) {
    ownedHandler_ = std::move(handler);
    ioHandler_ = ownedHandler_.get();
}

void TIdTCPConnection::ReleaseOwnedIOHandler() {
    if (!ownedHandler_) return;
    ownedHandler_.reset();
    ioHandler_ = nullptr;
}

void TIdTCPConnection::DoOnDisconnected() {
    if (OnDisconnected) OnDisconnected(this);
}

void TIdTCPConnection::ResetInputState() {
    receivedData_.Clear();
    closedByPeer_ = false;
}

// Tells whether the connection is over and completes a close that was only noted so far: the
// socket is dropped and the disconnect reported, but only while the handler still counts as
// connected, so that later calls do not report it again. Without a handler the result is false and
// nothing is raised, which is why callers test for that case themselves.
bool TIdTCPConnection::CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffered) {
    bool closed;
    if (closedByPeer_ || ioHandler_ == nullptr) {
        closed = ioHandler_ != nullptr;
        if (ioHandler_ != nullptr && ioHandler_->Connected()) {
            DropSocket();
            ReportStatus(TIdStatus::hsDisconnected);
            DoOnDisconnected();
        }
    } else {
        closed = !ioHandler_->Connected();
    }
    // Unread bytes hold the exception back unless ignoreBuffered is set, so data that came before
    // the close can still be consumed.
    if (closed && raiseIfClosed && (receivedData_.Size() == 0 || ignoreBuffered)) throw EIdConnClosedGracefully();
    return closed;
}

bool TIdTCPConnection::IsConnected() {
    CheckPeerClosed(false, false);
    return ioHandler_ != nullptr && ioHandler_->Connected();
}

std::int64_t TIdTCPConnection::ReceiveChunk() {
    int limit = ReadTimeout > 0 ? ReadTimeout : 0;
    bool deadlineFirst = false;
    if (replyDeadline_) {
        const int left = platform::Deadline(*replyDeadline_).LeftMs();
        if (left == 0) throw EIdReplyTimeout(ReadTimeout);
        deadlineFirst = limit == 0 || left < limit;
        if (deadlineFirst) limit = left;
    }
    CheckPeerClosed(true, false);
    if (!IsConnected()) throw EIdNotConnected();
    const std::int64_t chunkSize = std::max(1, RecvBufferSize);
    std::int64_t n = 0;
    do {
        if (!WaitReadableOrStop(*ioHandler_, limit)) {
            if (deadlineFirst) throw EIdReplyTimeout(ReadTimeout);
            throw EIdReadTimeout();
        }
        chunkBuffer_.SetSize(chunkSize);
        n = ioHandler_->ReceiveBytes(chunkBuffer_.Data(), chunkSize);
        closedByPeer_ = n == 0;
        if (n < 0) {
            const platform::SysError error = ioHandler_->LastError();
            if (error.Code != platform::sockerr::Shutdown && error.Code != platform::sockerr::ConnectionAborted)
                throw EIdSocketError(error);
            DropSocket();
            if (receivedData_.Size() == 0) throw EIdSocketError(error);
            n = 0;
        }
        if (n > 0) {
            chunkBuffer_.SetSize(n);
            char* bytes = chunkBuffer_.Data();
            if (ASCIIFilter)
                for (std::int64_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(bytes[i] & 0x7F);
            receivedData_.Append(bytes, n);
        }
        CheckPeerClosed(true, false);
    } while (n == 0 && IsConnected());
    return n;
}

std::string TIdTCPConnection::TakeReceived(std::int64_t count) {
    std::string taken = receivedData_.TakeBytes(count);
    DoWork(TWorkMode::wmRead, count);
    return taken;
}

// Position is the 1-based start of the terminator, or 0 if not found, so position - 1 is the
// line's length. With a limit of 10 and CR LF as terminator, 11 searched bytes still pass (11 - 2
// + 1 = 10), as the last may be the CR; 12 do not.
bool TIdTCPConnection::LineTooLong(std::int64_t position, std::int64_t searched, int maxLength,
                                    std::size_t terminatorLength) const {
    if (maxLength == 0) return false;
    if (position > 0) return position - 1 > maxLength;
    // The last bytes may be the start of a terminator whose rest has not come yet.
    return searched - static_cast<std::int64_t>(terminatorLength) + 1 > maxLength;
}

std::string TIdTCPConnection::ReadLine(const std::string& terminator, int maxLength) {
    const std::string term = terminator.empty() ? std::string("\n") : terminator;
    if (maxLength < 0) maxLength = MaxLineLength;
    // A negative MaxLineLength means no limit, like 0.
    if (maxLength < 0) maxLength = 0;
    lineWasSplit_ = false;
    std::int64_t position = 0;
    std::int64_t searched = 0;
    while (true) {
        const std::int64_t size = receivedData_.Size();
        if (size > 0) {
            // Only what arrived since the last look, less a terminator's worth that may straddle.
            const std::int64_t from = std::max<std::int64_t>(0, searched - static_cast<std::int64_t>(term.size()) + 1);
            // Built anew in each round, because ReceiveChunk may move the storage. With CR LF and
            // 10 bytes searched, the search resumes at index 9, where a CR may be waiting for its
            // LF.
            const std::string_view unread(receivedData_.Memory(), static_cast<std::size_t>(size));
            const std::size_t found = unread.find(term, static_cast<std::size_t>(from));
            if (found != std::string_view::npos) position = static_cast<std::int64_t>(found) + 1;
            searched = size;
        }
        if (LineTooLong(position, searched, maxLength, term.size())) {
            // Nothing has been consumed at this point, so another call with the same limit meets
            // the same line and raises again.
            if (MaxLineAction == TIdMaxLineAction::maException) throw EIdReadLnMaxLineLengthExceeded();
            lineWasSplit_ = true;
            // The rest stays buffered for the next calls: 25 bytes with a limit of 10 come back as
            // 10, 10 and 5, with LineWasSplit() true for the first two.
            return TakeReceived(maxLength);
        }
        if (position > 0) break;
        // Buffered bytes are ignored here because they hold no terminator. A call that follows a
        // close in mid-line therefore raises instead of returning an empty line again.
        CheckPeerClosed(true, true);
        // The close came while only part of a line was buffered: that part is never a line.
        if (ReceiveChunk() == 0) return std::string();
    }
    // With CR LF found at position 6, 7 bytes are taken and the line keeps 5; the terminator
    // counts as read work too.
    std::string line = TakeReceived(position + static_cast<std::int64_t>(term.size()) - 1);
    line.resize(line.size() - term.size());
    if (term == "\n" && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Gives an empty string once maxAttempts lines were blank, and reads nothing if maxAttempts is 0
// or less.
std::string TIdTCPConnection::ReadNonEmptyLine(int maxAttempts) {
    std::string result;
    for (int attempts = 0; result.empty() && attempts < maxAttempts; ++attempts)
        result = base::Trim(ReadLine("\n", -1));
    return result;
}

void TIdTCPConnection::ReadBytes(void* buffer, std::int64_t count) {
    if (count < 1 || buffer == nullptr) return;
    // The block is taken only when complete, so a time-out on the way leaves the bytes received so
    // far in the buffer.
    while (receivedData_.Size() < count) {
        ReceiveChunk();
        // Reports a close inside the block as EIdConnClosedGracefully; another ReceiveChunk would
        // raise EIdNotConnected instead.
        CheckPeerClosed(true, true);
    }
    std::memcpy(buffer, receivedData_.Memory(), static_cast<std::size_t>(count));
    receivedData_.DropBytes(count);
    DoWork(TWorkMode::wmRead, count);
}

void TIdTCPConnection::WriteText(const std::string& text) {
    if (text.empty()) return;
    WriteBytes(text.data(), static_cast<std::int64_t>(text.size()));
}

void TIdTCPConnection::WriteLine(const std::string& text) {
    // One buffer for every line, and one write for the line with its end.
    std::string& line = lineBuffer_;
    line.assign(text).append("\r\n");
    WriteText(line);
}

void TIdTCPConnection::WriteLines(const base::TStringList& lines) {
    for (const std::string& line : lines) WriteLine(line);
}

void TIdTCPConnection::WriteBytes(const void* buffer, std::int64_t count) {
    if (count < 1 || buffer == nullptr) return;
    // Past the check a handler that is there is connected; an open one needs no check.
    if (closedByPeer_ || ioHandler_ == nullptr || !ioHandler_->Connected()) CheckPeerClosed(true, true);
    if (ioHandler_ == nullptr) throw EIdNotConnected();
    const char* bytes = static_cast<const char*>(buffer);
    const int sendLimit = ReadTimeout > 0 ? ReadTimeout : 0;
    ioHandler_->SetSendTimeout(sendLimit);
    std::int64_t sent = 0;
    while (sent < count) {
        const std::int64_t n = ioHandler_->SendBytes(bytes + sent, count - sent);
        closedByPeer_ = n == 0;
        if (n <= 0 || !ioHandler_->Connected()) CheckPeerClosed(true, false);
        if (n < 0) {
            const platform::SysError error = ioHandler_->LastError();
            const int code = error.Code;
            // What was sent of the write stays sent: the data stream is broken off.
            if (code == platform::sockerr::WouldBlock && sendLimit > 0) {
                DropSocket();
                throw EIdWriteTimeout(sendLimit);
            }
            if (code == platform::sockerr::Shutdown || code == platform::sockerr::ConnectionAborted ||
                code == platform::sockerr::ConnectionReset)
                DropSocket();
            throw EIdSocketError(error);
        }
        DoWork(TWorkMode::wmWrite, n);
        sent += n;
    }
}

TIdReplyCodes TIdTCPConnection::CodesOf(int allowedCode) {
    if (allowedCode == -1) return {};
    // Narrowed to 16 bits as in CheckReplyCode, so that both sides of the comparison match.
    return {static_cast<std::int16_t>(allowedCode)};
}

// The next reply in the stream is taken as the answer, so replies to earlier commands must have
// been read first.
int TIdTCPConnection::SendCommand(const std::string& text, const TIdReplyCodes& allowedCodes) {
    WriteLine(text);
    return ReadReply(allowedCodes);
}

int TIdTCPConnection::SendCommand(const std::string& text, std::initializer_list<std::int16_t> allowedCodes) {
    return SendCommand(text, TIdReplyCodes(allowedCodes));
}

int TIdTCPConnection::SendCommand(const std::string& text, int allowedCode) {
    return SendCommand(text, CodesOf(allowedCode));
}

int TIdTCPConnection::ReadReply(const TIdReplyCodes& allowedCodes) {
    // Stored before the check, so a refused reply is still in lastReply_ for RaiseReplyError and
    // the caller.
    ReadReplyLines();
    return CheckReplyCode(lastReply_.NumericCode(), allowedCodes);
}

int TIdTCPConnection::ReadReply(std::initializer_list<std::int16_t> allowedCodes) {
    return ReadReply(TIdReplyCodes(allowedCodes));
}

int TIdTCPConnection::ReadReply(int allowedCode) { return ReadReply(CodesOf(allowedCode)); }

void TIdTCPConnection::ReadReplyLines() {
    // The read time-out counts from the last byte; a whole reply gets the same time from its start,
    // so that a server sending a byte now and then cannot keep the dialogue alive.
    struct Deadline {
        explicit Deadline(TIdTCPConnection& c) : connection(c) {
            if (c.ReadTimeout > 0)
                c.replyDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.ReadTimeout);
        }
        // Runs on exceptions as well; a deadline left behind would cut short later reads that
        // belong to no reply.
        ~Deadline() { connection.replyDeadline_.reset(); }
        TIdTCPConnection& connection;
    } deadline(*this);
    int lineCount = 0;
    std::int64_t byteCount = 0;
    // ReadNonEmptyLine with the reply's limits, counting the blank lines it skips too.
    const auto nextLine = [&] {
        std::string line;
        while (line.empty()) {
            line = ReadLine("\n", -1);
            ++lineCount;
            // The 2 stands for the line end, so blank lines use up the byte limit too. Both counts
            // live outside the lambda and run over the whole reply.
            byteCount += static_cast<std::int64_t>(line.size()) + 2;
            if (MaxReplyLines > 0 && lineCount > MaxReplyLines) {
                // The remainder may still be arriving, and on an open socket it would be read as
                // the answer to the next command.
                DropSocket();
                throw EIdReplyTooLong(MaxReplyLines, "lines");
            }
            if (MaxReplyBytes > 0 && byteCount > MaxReplyBytes) {
                DropSocket();
                throw EIdReplyTooLong(MaxReplyBytes, "bytes");
            }
            line = base::Trim(line);
        }
        return line;
    };
    base::TStringList lines;
    std::string line = nextLine();
    lines.Add(line);
    if (line.size() > 3 && line[3] == '-') {
        // A reply opened by "250-" runs until a line starting with "250 ". Any line under four
        // bytes ends it as well, which covers a bare "250 " that trimming cut to "250".
        const std::string end = line.substr(0, 3) + " ";
        do {
            line = nextLine();
            lines.Add(line);
        } while (line.size() >= 4 && !base::SameText(line.substr(0, 4), end));
    }
    lastReply_.ParseLines(lines);
}

int TIdTCPConnection::CheckReplyCode(int code, const TIdReplyCodes& allowedCodes) {
    // Keeps the low 16 bits, so 70000 becomes 4464, while three-digit codes pass unchanged.
    const std::int16_t shortCode = static_cast<std::int16_t>(static_cast<std::uint16_t>(code & 0xFFFF));
    if (allowedCodes.empty()) return shortCode;
    if (std::find(allowedCodes.begin(), allowedCodes.end(), shortCode) != allowedCodes.end()) return shortCode;
    RaiseReplyError();
    return shortCode;  // only when an override chose not to raise
}

void TIdTCPConnection::RaiseReplyError() { throw EIdProtocolReplyError(lastReply_.NumericCode(), lastReply_.Text().Text()); }

void TIdTCPConnection::CloseConnection() {
    ReportStatus(TIdStatus::hsDisconnecting);
    DropSocket();
    // A handler set by the caller stays in place, but an owned one is gone before OnDisconnected
    // runs, and IOHandler() is null there.
    ReleaseOwnedIOHandler();
    DoOnDisconnected();
    ReportStatus(TIdStatus::hsDisconnected);
}

void TIdTCPConnection::DropSocket() {
    if (ioHandler_ == nullptr) return;
    // Set before closing, and kept until ResetInputState, so reads and writes treat the connection
    // as over.
    closedByPeer_ = true;
    ioHandler_->CloseHandle();
}
