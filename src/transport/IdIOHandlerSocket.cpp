/*
 * Turns a host name into a connected TCP socket and moves bytes over it through a gathering
 * buffer. ConnectSocket resolves the host and tries its addresses in turn, connecting on the
 * calling thread or waiting for a TIdConnectThread within one shared limit. Written bytes collect
 * in unsent_ and leave through SendOut when a piece is full, before a wait or receive, or at the
 * close. An error met while flushing ahead of a read stays in pendingError_ until the next
 * ReceiveBytes reports it.
 */
#include "transport/IdIOHandlerSocket.h"

#include <algorithm>
#include <utility>

#include "base/TextUtil.h"
#include "transport/IdConnectThread.h"
#include "transport/IdException.h"
#include "transport/IdStack.h"

TIdIOHandlerSocket::TIdIOHandlerSocket(TIdBaseComponent* owner)
    : TIdIOHandler(owner),
      ConnectWaitSleep([](int ms, const std::function<bool(int)>& waitForThread) { waitForThread(ms); }) {}

TIdIOHandlerSocket::~TIdIOHandlerSocket() = default;

TIdSocksInfo& TIdIOHandlerSocket::SocksInfo() {
    if (!socksInfo_) socksInfo_ = std::make_unique<TIdSocksInfo>();
    return *socksInfo_;
}

void TIdIOHandlerSocket::Open() {
    // An existing handle object is reset, not replaced, so a pointer taken from Binding() stays
    // valid across a reopen.
    if (binding_) binding_->Reset();
    else binding_ = std::make_unique<TIdSocketHandle>();
}

bool TIdIOHandlerSocket::Connected() const { return binding_ && binding_->HandleAllocated(); }

void TIdIOHandlerSocket::CloseHandle() {
    // A last command (QUIT) still goes, as it would have unbuffered; a failure changes nothing now.
    if (!closing_ && Connected() && !unsent_.empty()) {
        // Flush runs the virtual SendOut; should that call CloseHandle again, the flag keeps the
        // inner call from flushing a second time.
        closing_ = true;
        try {
            Flush();
        } catch (const EIdException&) {
        }
        closing_ = false;
    }
    unsent_.clear();
    pendingError_ = {};
    if (binding_) binding_->CloseSocket();
}

std::vector<std::string> TIdIOHandlerSocket::ResolveHost(const std::string& host) {
    if (base::SameText(host, "LOCALHOST")) return {"127.0.0.1"};
    if (platform::ParseIpAddress(host)) return {host};
    ReportStatus(TIdStatus::hsResolving, host);
    platform::Result<std::vector<std::string>> found = TIdStack::NameLookup().Lookup(host);
    if (!found) throw EIdSocketError(found.Error());
    // An empty answer counts as an unknown host. ConnectSocket relies on at least one address:
    // with none, its loop would end without an error and without a connection.
    if (found.Value().empty()) throw EIdSocketError(platform::SocketError(platform::sockerr::HostNotFound));
    return std::move(found.Value());
}

namespace {

platform::IpFamily FamilyOf(const std::string& address) {
    const auto parsed = platform::ParseIpAddress(address);
    return parsed ? parsed->Family : platform::IpFamily::V4;
}

// A local address to bind to can only reach addresses of its own family.
std::vector<std::string> ReachableFrom(const std::string& boundIP, std::vector<std::string> addresses) {
    const auto bound = platform::ParseIpAddress(boundIP);
    if (!bound) return addresses;
    std::vector<std::string> same;
    for (const std::string& address : addresses) {
        if (FamilyOf(address) == bound->Family) same.push_back(address);
    }
    // With no address of the bound family the full list is returned, so the attempt itself fails
    // with a real error.
    return same.empty() ? addresses : same;
}

}  // namespace

void TIdIOHandlerSocket::ConnectSocket(const std::string& host, int port, int timeout, const std::string& boundIP,
                                       int boundPort) {
    if (!binding_) Open();
    const std::vector<std::string> addresses = ReachableFrom(boundIP, ResolveHost(host));
    const bool blocking = timeout == 0 || (timeout < 0 && timeout != -2);
    // The addresses are tried in the lookup's order, all within the one time-out.
    int remaining = timeout;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        try {
            binding_->AllocateSocket(FamilyOf(addresses[i]));
            binding_->Bind(boundIP, boundPort);
            binding_->SetPeer(addresses[i], port);
            if (!UseNagle) binding_->SetNoDelay();
            ReportStatus(TIdStatus::hsConnecting, addresses[i]);
            if (blocking) binding_->Connect();
            else WaitForConnectThread(remaining);
            break;
        } catch (const EIdConnectTimeout&) {
            // The limit covers all addresses together, so a time-out ends the tries; other
            // failures move on to the next address.
            throw;
        } catch (const EIdException&) {
            const bool timeLeft = timeout <= 0 || remaining > 0;
            if (i + 1 == addresses.size() || !timeLeft) throw;
        }
    }
    binding_->UpdateBindingLocal();
    binding_->UpdateBindingPeer();
}

void TIdIOHandlerSocket::WaitForConnectThread(int& timeout) {
    TIdConnectThread thread(binding_->Handle(), binding_->PeerIP, binding_->PeerPort);
    thread.Start();
    const int step = ConnectWaitStep;
    const bool unlimited = timeout == -2;
    // Without a limit, remaining is put back to step + 1 each round, so the loop ends only when
    // the thread has. With a limit of 300 the waits are 125, 125 and 50. A step that ends early is
    // still charged in full: a refusal at once leaves 175 for the next address.
    int remaining = unlimited ? step + 1 : timeout;
    const std::function<bool(int)> waitForThread = [&thread](int ms) { return thread.WaitForTerminated(ms); };
    // What is left of a limited wait goes back to the caller, for the next address.
    const auto spend = [&](int ms) {
        if (!unlimited) timeout -= ms;
    };
    while (remaining > step) {
        ConnectWaitSleep(step, waitForThread);
        spend(step);
        remaining = unlimited ? step + 1 : remaining - step;
        if (thread.Terminated()) {
            remaining = 0;
            break;
        }
    }
    if (remaining > 0) {
        ConnectWaitSleep(remaining, waitForThread);
        spend(remaining);
    }
    // Success here means the connect had not finished in time. If the thread set the flag first,
    // even just after the last wait, its result counts.
    if (thread.TryTerminate()) {
        // The thread may still be blocked in connect: wake it and let it end before the
        // descriptor is released, or a new open could reuse the number under it.
        thread.InterruptAndWait();
        CloseHandle();
        throw EIdConnectTimeout();
    }
    thread.WaitFor();
    if (!thread.FailureMessage().empty()) throw EIdConnectException(thread.FailureMessage());
}

bool TIdIOHandlerSocket::WaitReadable(int limitMs) {
    if (!Connected()) throw EIdConnClosedGracefully();
    FlushBeforeRead();
    // Reporting the socket as readable sends the caller on to ReceiveBytes, which hands out the
    // kept error at once instead of after a wait.
    if (pendingError_.Code != 0) return true;
    return WaitForData(limitMs);
}

std::int64_t TIdIOHandlerSocket::ReceiveBytes(void* buffer, std::int64_t count) {
    if (!Connected()) throw EIdClosedSocket();
    FlushBeforeRead();
    if (pendingError_.Code != 0) {
        lastError_ = std::exchange(pendingError_, {});
        return -1;
    }
    return ReceiveSome(buffer, count);
}

std::int64_t TIdIOHandlerSocket::SendBytes(const void* buffer, std::int64_t count) {
    if (!Connected()) throw EIdClosedSocket();
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t left = static_cast<std::size_t>(count);
    // With 10000 bytes gathered, a write of 40000 first adds 6384 to fill the piece and flushes
    // it. Of the 33616 left, 32768 go out directly as two whole pieces and 848 stay gathered. The
    // returned count therefore means accepted, not sent.
    if (!unsent_.empty() || left < GatherBytes) {
        const std::size_t taken = std::min(left, GatherBytes - unsent_.size());
        unsent_.append(bytes, taken);
        bytes += taken;
        left -= taken;
        if (unsent_.size() < GatherBytes) return count;
        if (!Flush()) return -1;
    }
    // Whole pieces of a large write need no copy.
    const std::size_t whole = left - left % GatherBytes;
    if (whole > 0 && !SendOut(bytes, whole)) return -1;
    unsent_.assign(bytes + whole, left - whole);
    return count;
}

bool TIdIOHandlerSocket::Flush() {
    const bool ok = unsent_.empty() || SendOut(unsent_.data(), unsent_.size());
    // Cleared after a failure too: part of the piece may already have gone, and sending it again
    // could repeat bytes.
    unsent_.clear();
    return ok;
}

void TIdIOHandlerSocket::FlushBeforeRead() {
    if (unsent_.empty() || Flush()) return;
    if (lastError_.Code == platform::sockerr::WouldBlock && sendLimitMs_ > 0) {
        // Flush has emptied unsent_, so this close does not try to send to the stalled peer again.
        CloseHandle();
        throw EIdWriteTimeout(sendLimitMs_);
    }
    pendingError_ = lastError_;
}

bool TIdIOHandlerSocket::SendOut(const char* bytes, std::size_t count) {
    const platform::Result<void> sent = binding_->SendAll(bytes, static_cast<std::int64_t>(count), sendLimitMs_);
    if (sent) return true;
    lastError_ = sent.Error();
    return false;
}

bool TIdIOHandlerSocket::WaitForData(int limitMs) {
    // Zero and negative limits both become -1, a wait without limit. A failed wait gives false,
    // just as an expired one does.
    const platform::Result<bool> readable = platform::SocketWaitReadable(binding_->Handle(), limitMs > 0 ? limitMs : -1);
    return readable && readable.Value();
}

std::int64_t TIdIOHandlerSocket::ReceiveSome(void* buffer, std::int64_t count) {
    const platform::Result<std::size_t> n = binding_->Receive(buffer, count);
    if (n) return static_cast<std::int64_t>(n.Value());
    lastError_ = n.Error();
    return -1;
}

// Asked of the socket itself: the address actually connected to, whatever name led there.
bool TIdIOHandlerSocket::PeerIsLoopback() const {
    return Connected() && platform::SocketPeerIsLoopback(binding_->Handle());
}
