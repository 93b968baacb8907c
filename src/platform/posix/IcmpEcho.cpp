/*
 * Sends one echo request to an address and measures the round trip in whole milliseconds.
 * MethodEcho tries its ways in the given order: SocketEcho sends a packet of its own and lets
 * Judge sort what arrives until a verdict or the deadline, while ProgramEcho starts the system's
 * ping and reads the time from its output. Both keep two failures apart: an error means that the
 * way could not start, so the next one is tried; -1 means that it ran without an answer, which
 * ends the search. Calls share no changing state but the id counter.
 */
#include "platform/IcmpEcho.h"
#include "platform/posix/IcmpEchoWays.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/internal/SocketAddress.h"
#include "platform/posix/Retry.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

using posix::UniqueFd;
using Clock = std::chrono::steady_clock;

// The message types of ICMP and of ICMPv6, which differ only in their numbers here.
struct IcmpTypes {
    std::uint8_t Request, Reply, Unreachable, TimeExceeded;
};
constexpr IcmpTypes V4Types{8, 0, 3, 11};
constexpr IcmpTypes V6Types{128, 129, 1, 3};
constexpr std::size_t V6HeaderBytes = 40;

const IcmpTypes& TypesOf(const IpAddress& to) { return to.Family == IpFamily::V6 ? V6Types : V4Types; }

// Rounds down, so a reply after 1.9 ms gives 1 and one within the first millisecond gives 0, which
// stays distinct from the -1 of no answer.
int WholeMs(Clock::duration d) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The Internet checksum: big-endian 16-bit words are added, the carries folded back in, and the
// sum inverted. The checksum field itself must still be zero. The header 08 00 00 00 00 01 00 01
// adds up to 0x0802 and gives 0xF7FD.
std::uint16_t Checksum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (bytes.size() % 2 != 0) sum += bytes.back() << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// The kernel sums an ICMPv6 message itself, over the pseudo-header that only it knows.
std::vector<std::uint8_t> EchoRequest(const IpAddress& to, std::uint16_t id, std::uint16_t seq, int dataBytes) {
    // Eight header bytes come before the data; dataBytes must not be negative. The vector starts
    // zeroed, which leaves the code field 0 and the checksum field ready for summing.
    std::vector<std::uint8_t> packet(8 + static_cast<std::size_t>(dataBytes));
    packet[0] = TypesOf(to).Request;
    packet[4] = static_cast<std::uint8_t>(id >> 8);
    packet[5] = static_cast<std::uint8_t>(id);
    packet[6] = static_cast<std::uint8_t>(seq >> 8);
    packet[7] = static_cast<std::uint8_t>(seq);
    // The letters a to w, over and over: byte 22 is 'w' and byte 23 is 'a' again. Judge compares
    // this data with what the reply brings back.
    for (int i = 0; i < dataBytes; ++i) packet[8 + i] = static_cast<std::uint8_t>('a' + i % 23);
    if (to.Family == IpFamily::V6) return packet;
    const std::uint16_t sum = Checksum(packet);
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
    return packet;
}

// The address a received message came from, when it is of to's family.
std::optional<IpAddress> SourceOf(const sockaddr_storage& from, const IpAddress& to) {
    IpAddress source;
    source.Family = to.Family;
    // The family decides which address structure the storage holds, so it is checked before the
    // cast.
    if (to.Family == IpFamily::V4 && from.ss_family == AF_INET) {
        std::memcpy(source.Bytes.data(), &reinterpret_cast<const sockaddr_in&>(from).sin_addr, 4);
        return source;
    }
    if (to.Family == IpFamily::V6 && from.ss_family == AF_INET6) {
        std::memcpy(source.Bytes.data(), &reinterpret_cast<const sockaddr_in6&>(from).sin6_addr, 16);
        return source;
    }
    return std::nullopt;
}

// Ignore keeps SocketEcho waiting; the other two end it. Unreachable also stands for a request
// whose hop limit ran out on the way.
enum class Verdict { Ignore, Answer, Unreachable };

// What one received ICMP message means for our request. The echo socket hands over the ICMP message
// alone, with the id the kernel chose; a raw socket sees every ICMP message, and for IPv4 adds the
// IP header. An error quotes the IP header of our request, then its start.
Verdict Judge(const IcmpTypes& types, bool v6, const std::uint8_t* icmp, std::size_t size, bool checkId,
              std::uint16_t id, std::uint16_t seq, const std::vector<std::uint8_t>& sent) {
    // The type, id and sequence are read from the first eight bytes, so anything shorter is
    // dropped before they are touched.
    if (size < 8) return Verdict::Ignore;
    if (icmp[0] == types.Reply) {
        if (Get16(icmp + 6) != seq || (checkId && Get16(icmp + 4) != id)) return Verdict::Ignore;
        // The sizes are compared first, which keeps memcmp within both buffers; a reply must
        // return the request's data unchanged.
        if (size != sent.size() || std::memcmp(icmp + 8, sent.data() + 8, size - 8) != 0) return Verdict::Ignore;
        return Verdict::Answer;
    }
    // Errors count just for a raw socket, where the quoted id is the one we sent. The least size,
    // 36, is the error's own header, the shortest IPv4 header and the first eight bytes of our
    // request.
    if ((icmp[0] == types.Unreachable || icmp[0] == types.TimeExceeded) && checkId && size >= 8 + 20 + 8) {
        const std::uint8_t* inner = icmp + 8;
        // The low half of an IPv4 header's first byte is its length in 4-byte words: 0x45 gives 5
        // * 4 = 20.
        const std::size_t innerHeader = v6 ? V6HeaderBytes : static_cast<std::size_t>(inner[0] & 0x0F) * 4;
        // With the real header length known, the size is checked again: a 40-byte IPv6 header
        // needs 56 bytes in all before orig can be read.
        if (innerHeader < 20 || size < 8 + innerHeader + 8) return Verdict::Ignore;
        const std::uint8_t* orig = inner + innerHeader;
        if (orig[0] == types.Request && Get16(orig + 4) == id && Get16(orig + 6) == seq) return Verdict::Unreachable;
    }
    return Verdict::Ignore;
}

// The counter gives echoes that run at the same time in this process different ids, until it wraps
// after 65536 calls. The process id sets the start: process 1000 begins at 31000, then 31001.
std::uint16_t NextId() {
    static std::atomic<std::uint16_t> counter{0};
    return static_cast<std::uint16_t>((getpid() * 31 + counter.fetch_add(1)) & 0xFFFF);
}

// The round trip, -1 without an answer; an error when this way cannot be used here (no right to
// open such a socket).
Result<int> SocketEcho(bool raw, const IpAddress& to, int dataBytes, int timeoutMs) {
    const bool v6 = to.Family == IpFamily::V6;
    UniqueFd fd(socket(v6 ? AF_INET6 : AF_INET, (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC,
                       v6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP)));
    // The one error this way returns; from here on a failure is -1, and MethodEcho tries no
    // further way.
    if (!fd.Valid()) return ErrnoError(errno);

    const std::uint16_t id = NextId();
    const std::uint16_t seq = 1;
    const std::vector<std::uint8_t> packet = EchoRequest(to, id, seq, dataBytes);
    internal::SocketAddress dest;
    if (!internal::MakeAddress(IpAddressText(to), 0, dest)) return -1;
    const auto start = Clock::now();
    // One deadline covers the whole wait, so a stream of messages meant for others cannot prolong
    // it.
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    if (sendto(fd.Get(), packet.data(), packet.size(), 0, dest.Get(), dest.Length) < 0) return -1;
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
        pollfd p{fd.Get(), POLLIN, 0};
        const int ready = posix::RetryInterrupted(Deadline(deadline), [&](int leftMs) { return poll(&p, 1, leftMs); });
        if (ready <= 0) return -1;
        sockaddr_storage from{};
        // recvfrom overwrites the length, so it is set anew each round.
        socklen_t fromLen = sizeof from;
        const ssize_t n = posix::RetryInterrupted(
            [&] { return recvfrom(fd.Get(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen); });
        // Taken before the message is examined, so that our own work does not count in the round
        // trip.
        const auto arrived = Clock::now();
        if (n < 0) {
            if (errno == EAGAIN) continue;
            return -1;
        }
        const std::uint8_t* icmp = buf.data();
        std::size_t size = static_cast<std::size_t>(n);
        const IcmpTypes& types = TypesOf(to);
        if (raw) {
            if (!v6) {
                // An empty message gives a header length of 0, which the next check rejects along
                // with headers that are too short or run past the data.
                const std::size_t header = size > 0 ? static_cast<std::size_t>(buf[0] & 0x0F) * 4 : 0;
                if (header < 20 || size < header) continue;
                icmp += header;
                size -= header;
            }
            // A raw socket also sees other hosts' echo replies; only our target's count.
            if (size > 0 && icmp[0] == types.Reply && SourceOf(from, to) != to) continue;
        }
        switch (Judge(types, v6, icmp, size, raw, id, seq, packet)) {
            case Verdict::Answer: return WholeMs(arrived - start);
            case Verdict::Unreachable: return -1;
            // Leaves the switch, not the loop: the next message is awaited under the same
            // deadline.
            case Verdict::Ignore: break;
        }
    }
}

// Full paths, tried in this order; the PATH variable plays no part.
const char* const PingPrograms[] = {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"};

const char* FindPingProgram() {
    for (const char* path : PingPrograms) {
        if (access(path, X_OK) == 0) return path;
    }
    return nullptr;
}

// "... time=0.097 ms" (or "time<1 ms") in the reply line; -1 when absent.
int ParsePingTime(const std::string& output) {
    const auto at = output.find("time<");
    // A time below the smallest that ping prints counts as 0 ms.
    if (at != std::string::npos) return 0;
    const auto eq = output.find("time=");
    if (eq == std::string::npos) return -1;
    // Reads on from just after "time=" and stops at the first character that is no digit, so the
    // fraction is dropped: "time=12.9" gives 12 and "time=0.097" gives 0.
    std::size_t i = eq + 5;
    long ms = 0;
    bool digits = false;
    while (i < output.size() && output[i] >= '0' && output[i] <= '9') {
        digits = true;
        ms = ms * 10 + (output[i] - '0');
        // Stops long before the number could overflow.
        if (ms > 1000000) return -1;
        ++i;
    }
    return digits ? static_cast<int>(ms) : -1;
}

// Ties the life of the spawn actions to a scope, so that each return from ProgramEcho releases
// them.
class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Reaps the child on every path; one still running at the end is killed first.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    // The exit code, -1 when it ended otherwise.
    int Wait() {
        int status = 0;
        const pid_t r = posix::RetryInterrupted([&] { return waitpid(pid_, &status, 0); });
        // Once reaped, the number may pass to another process; clearing it keeps the destructor
        // from killing that one.
        pid_ = -1;
        return r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_;
};

Result<int> ProgramEcho(const IpAddress& to, int dataBytes, int timeoutMs) {
    const char* program = FindPingProgram();
    if (program == nullptr) return ErrnoError(ENOENT);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return ErrnoError(errno);
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);

    // The address is ours, in dotted form, never the user's text; no shell is involved.
    const std::string seconds = std::to_string((timeoutMs + 999) / 1000);
    // The limit goes to ping in whole seconds, rounded up: 1500 ms becomes 2.
    std::vector<std::string> args = {"ping", to.Family == IpFamily::V6 ? "-6" : "-4", "-n", "-c", "1", "-s",
                                     std::to_string(dataBytes), "-W", seconds, "-w", seconds, IpAddressText(to)};
    // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char lcAll[] = "LC_ALL=C";  // the reply line's number form must not follow the user's locale
    // The child gets this one variable and nothing of our own environment.
    char* envp[] = {lcAll, nullptr};

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the order they are added: the pipe has to become the child's standard
    // output before everything from descriptor 3 up is closed.
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), 1);
    posix_spawn_file_actions_addopen(actions.Get(), 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno.
    if (const int error = posix_spawn(&pid, program, actions.Get(), nullptr, argv.data(), envp); error != 0)
        return ErrnoError(error);
    ChildGuard child(pid);
    // While we held a write end too, the read below would not see the end of the output after ping
    // exits.
    writeEnd.Reset();

    // One second more than asked, so that ping's rounded-up limit passes first: for 1001 ms ping
    // gets 2000 ms and we wait 2001.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs + 1000);
    std::string output;
    char buf[512];
    for (;;) {
        pollfd p{readEnd.Get(), POLLIN, 0};
        const int ready = posix::RetryInterrupted(Deadline(deadline), [&](int leftMs) { return poll(&p, 1, leftMs); });
        if (ready <= 0) return -1;  // the guard kills it
        const ssize_t n = posix::RetryInterrupted([&] { return read(readEnd.Get(), buf, sizeof buf); });
        if (n <= 0) break;
        // Output beyond the cap is still read, then dropped; otherwise a full pipe would block the
        // child.
        if (output.size() < 65536) output.append(buf, static_cast<std::size_t>(n));
    }
    // The output has ended, so the child is reaped here, and the guard has nothing left to kill.
    // An exit code other than 0 counts as no answer.
    if (child.Wait() != 0) return -1;
    return ParsePingTime(output);
}

class MethodEcho final : public IcmpEcho {
public:
    explicit MethodEcho(std::vector<EchoMethod> methods) : methods_(std::move(methods)) {}

    Result<EchoReply> Echo(const IpAddress& to, int dataBytes, int timeoutMs) const override {
        SysError lastRefusal = ErrnoError(ENOSYS);  // no way given
        for (EchoMethod method : methods_) {
            auto ms = Try(method, to, dataBytes, timeoutMs);
            // A value of -1 is a result as well and is returned like a measured time.
            if (ms) return EchoReply{ms.Value(), EchoMethodName(method)};
            // When no way can start, the caller gets the error of the last one tried.
            lastRefusal = ms.Error();
        }
        return lastRefusal;
    }

private:
    static Result<int> Try(EchoMethod method, const IpAddress& to, int dataBytes, int timeoutMs) {
        switch (method) {
            case EchoMethod::DatagramSocket: return SocketEcho(false, to, dataBytes, timeoutMs);
            case EchoMethod::RawSocket: return SocketEcho(true, to, dataBytes, timeoutMs);
            case EchoMethod::PingProgram: return ProgramEcho(to, dataBytes, timeoutMs);
        }
        return ErrnoError(ENOSYS);
    }

    std::vector<EchoMethod> methods_;
};

}  // namespace

std::string EchoMethodName(EchoMethod method) {
    switch (method) {
        case EchoMethod::DatagramSocket: return "echo socket";
        case EchoMethod::RawSocket: return "raw socket";
        case EchoMethod::PingProgram: return "ping program";
    }
    return "unknown";
}

const IcmpEcho& SystemIcmpEcho() {
    // Built at the first call and shared by all callers; Echo changes nothing in it.
    static const MethodEcho echo({EchoMethod::DatagramSocket, EchoMethod::RawSocket, EchoMethod::PingProgram});
    return echo;
}

std::unique_ptr<IcmpEcho> MakeIcmpEcho(std::vector<EchoMethod> methods) {
    return std::make_unique<MethodEcho>(std::move(methods));
}

}  // namespace platform
