/*
 * Plays the accepting side of a connection from a transcript. The constructor parses it, listens
 * on a port the system picks and starts a thread; there Run takes a client and hands the steps to
 * RunStep until one returns false. ReadSome puts incoming bytes into pending_, which the steps
 * consume, and into received_, which keeps them for the test. Results shared with the test's
 * thread are guarded by mutex_, while client_ and pending_ belong to the script's thread until it
 * is joined. Finish waits for the end and returns the failures, empty if there were none.
 */
#include "support/ScriptedPeer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
// The longest single wait on a socket. Longer limits are waited out in slices of this size, so
// that a stop is noticed between them.
constexpr int SliceMs = 20;

// Rounds down to whole milliseconds, so 0.7 ms left counts as 0; a deadline that has passed gives
// 0 too, not a negative wait.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string Quote(std::string_view bytes) {
    std::string quoted(1, '"');
    quoted += ScriptedPeer::Printable(bytes);
    quoted += '"';
    return quoted;
}

// -1 marks a character that is no hex digit; Unescape tests for it before it calculates.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ScriptedPeer::ScriptedPeer(std::string_view transcript, ScriptedPeerLimits limits, std::string_view address)
    : limits_(limits) {
    // All bad lines are gathered into one exception. Nothing is open yet at this point, so the
    // throw leaves no socket or thread behind.
    std::vector<std::string> errors;
    steps_ = Parse(transcript, errors);
    if (!errors.empty()) {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        throw std::invalid_argument("bad transcript:\n" + all);
    }
    const auto family = platform::ParseIpAddress(address);
    const platform::Result<platform::SocketId> listener =
        platform::SocketOpenTcp(family ? family->Family : platform::IpFamily::V4);
    if (!listener) throw std::runtime_error("scripted peer: no socket");
    listener_ = listener.Value();
    platform::Result<void> listening = platform::SocketBind(listener_, address, 0);
    // Skipped when the bind failed, so that the bind's error is the one reported.
    if (listening) listening = platform::SocketListen(listener_, 16);
    const platform::Result<platform::SocketEndpoint> local =
        listening ? platform::SocketLocalAddress(listener_) : platform::Result<platform::SocketEndpoint>(listening.Error());
    if (!local) {
        static_cast<void>(platform::SocketClose(listener_));
        throw std::runtime_error("scripted peer: cannot listen: error " + std::to_string(local.Error().Code));
    }
    port_ = local.Value().Port;
    // Started last, because Run uses the steps, the limits and the listener. A client may connect
    // even before the thread runs: the listening socket queues it.
    thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // The thread uses both sockets, so it is told to stop and joined before they are closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (client_ != platform::NoSocket) static_cast<void>(platform::SocketClose(client_));
    if (listener_ != platform::NoSocket) static_cast<void>(platform::SocketClose(listener_));
}

std::string ScriptedPeer::Finish(int limitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!done_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done_) {
        stop_ = true;
        // The lock ends with this block. The thread takes the same mutex to record its failures,
        // so joining it with the lock held could wait forever.
        std::lock_guard<std::mutex> guard(mutex_);
        failures_.push_back("the script did not end within " + std::to_string(limitMs) + " ms");
    }
    // A second call finds the thread already joined and returns the same report.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> guard(mutex_);
    std::string report;
    for (const std::string& f : failures_) report += f + "\n";
    return report;
}

// Returns a copy made under the lock, since the thread may still be appending.
std::string ScriptedPeer::Received() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
}

std::vector<std::string> ScriptedPeer::ClientLines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
}

int ScriptedPeer::Connections() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return connections_;
}

std::string ScriptedPeer::Unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r') bytes += '\r';
        else if (c == 'n') bytes += '\n';
        else if (c == 't') bytes += '\t';
        else if (c == '\\') bytes += '\\';
        else if (c == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // "\x41" gives 4 * 16 + 1 = 65, the letter A.
            bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            // An unknown escape, or \x without two hex digits, is kept as written, backslash
            // included.
            bytes += '\\';
            bytes += c;
        }
    }
    return bytes;
}

// Writes bytes in the escapes that Unescape reads, so text from a failure message can be put back
// into a transcript.
std::string ScriptedPeer::Printable(std::string_view bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        // Plain char may be signed, and a negative value would index outside hex. As unsigned,
        // 0xE9 gives the digits 14 and 9 and comes out as \xE9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else out += static_cast<char>(c);
    }
    return out;
}

// A bad line adds to errors and parsing goes on, so one pass reports them all. The steps are fit
// to run only when errors stays empty.
std::vector<ScriptedPeer::Step> ScriptedPeer::Parse(std::string_view transcript, std::vector<std::string>& errors) {
    static const char* verbs[] = {"!send",  "!expect", "!until", "!stall",  "!silence", "!partial",
                                  "!close", "!reset",  "!eof",   "!accept", "!flood",   "!trickle"};
    std::vector<Step> steps;
    int lineNo = 0;
    std::size_t start = 0;
    while (start <= transcript.size()) {
        std::size_t end = transcript.find('\n', start);
        if (end == std::string_view::npos) end = transcript.size();
        std::string_view line = transcript.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and comments are skipped, so that messages give the line as
        // the transcript has it.
        ++lineNo;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        Step step;
        step.Line = lineNo;
        step.Source = std::string(line);
        if (line.substr(0, 2) == "S:" || line.substr(0, 2) == "C:") {
            step.Verb = std::string(line.substr(0, 1));
            line.remove_prefix(2);
            // Just one blank belongs to the marker; with two after "S:", the second is part of the
            // text.
            if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            step.Argument = std::string(line);
        } else {
            const std::size_t blank = line.find(' ');
            step.Verb = std::string(line.substr(0, blank));
            step.Argument = blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
            bool known = false;
            for (const char* v : verbs) known = known || step.Verb == v;
            if (!known) {
                errors.push_back("line " + std::to_string(lineNo) + ": unknown step \"" + step.Source + "\"");
                continue;
            }
            // The numbers that stand before the text: "!flood 500 abc" has one, the duration, and
            // "!trickle 20 500 abc" has two, the gap and the duration.
            const std::size_t numbers = step.Verb == "!flood" ? 1 : step.Verb == "!trickle" ? 2 : 0;
            std::string_view rest = step.Argument;
            for (std::size_t n = 0; n < numbers; ++n) {
                const std::size_t blank = rest.find(' ');
                const std::string_view number = rest.substr(0, blank);
                // A number with no blank after it is refused as well, as in "!flood 500", which
                // has no text. Flood relies on that blank when it cuts the numbers off.
                if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos ||
                    blank == std::string_view::npos)
                    errors.push_back("line " + std::to_string(lineNo) + ": " + step.Verb + " needs " +
                                     (numbers == 1 ? "milliseconds" : "a gap and milliseconds") + ", then text");
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            }
            // Checked here so that std::stoi meets nothing but digits when the step runs.
            if ((step.Verb == "!stall" || step.Verb == "!silence") &&
                (step.Argument.empty() || step.Argument.find_first_not_of("0123456789") != std::string::npos))
                errors.push_back("line " + std::to_string(lineNo) + ": " + step.Verb + " needs milliseconds");
        }
        steps.push_back(step);
        if (end == transcript.size()) break;
    }
    return steps;
}

// Failures are recorded and not thrown: an exception that left the thread's function would end the
// whole program.
void ScriptedPeer::Fail(const Step& step, const std::string& what) {
    std::lock_guard<std::mutex> guard(mutex_);
    failures_.push_back("transcript line " + std::to_string(step.Line) + " (" + step.Source + "): " + what);
}

void ScriptedPeer::Run() {
    // Stands in for a transcript line, because the first accept is implied and has none of its
    // own.
    const Step start{0, "connect", "!accept", ""};
    if (AcceptClient()) {
        for (const Step& step : steps_) {
            // Later steps depend on what the earlier ones consumed, so the script ends at the
            // first that does not succeed.
            if (!RunStep(step)) break;
        }
        // Reached after a broken-off script too; AwaitEnd itself returns at once when a failure is
        // recorded.
        AwaitEnd();
    } else if (!Stopped()) {
        Fail(start, "no client connected within " + std::to_string(limits_.AcceptMs) + " ms");
    }
    CloseClient(false);
    // Set last: once Finish sees it, every failure is recorded and the client's socket is closed.
    done_ = true;
}

// Returns false both when the limit passes and when a stop is asked for; callers tell them apart
// with Stopped. An accept that fails is tried again until the deadline.
bool ScriptedPeer::AcceptClient() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.AcceptMs);
    while (!Stopped()) {
        const platform::Result<bool> waiting = platform::SocketWaitReadable(listener_, std::min(SliceMs, MsLeft(deadline)));
        if (waiting && waiting.Value()) {
            const platform::Result<platform::SocketId> accepted = platform::SocketAccept(listener_);
            if (accepted) {
                client_ = accepted.Value();
                std::lock_guard<std::mutex> guard(mutex_);
                ++connections_;
                return true;
            }
        }
        if (MsLeft(deadline) == 0) return false;
    }
    return false;
}

void ScriptedPeer::CloseClient(bool reset) {
    // Makes a second call harmless, such as the one at the end of Run after a !close step.
    if (client_ == platform::NoSocket) return;
    if (reset) {
        static_cast<void>(platform::SocketResetOnClose(client_));
    } else {
        // Take in what the client already sent, so that the close is a plain end and not a reset.
        while (ReadSome(0) == 1) {
        }
    }
    static_cast<void>(platform::SocketClose(client_));
    // Marks the connection as gone for the steps that follow, which test for this value before
    // they read or send.
    client_ = platform::NoSocket;
}

bool ScriptedPeer::SendAll(std::string_view bytes, const Step& step) {
    if (client_ == platform::NoSocket) {
        Fail(step, "no connection to send on");
        return false;
    }
    while (!bytes.empty()) {
        const platform::Result<std::size_t> n = platform::SocketSend(client_, bytes.data(), bytes.size());
        if (!n) {
            Fail(step, "cannot send: error " + std::to_string(n.Error().Code));
            return false;
        }
        // One send may take only part of the bytes; the rest goes in the next turn.
        bytes.remove_prefix(n.Value());
    }
    return true;
}

// Returns 1 when bytes arrived, 0 when the connection is closed or broken, and -1 when nothing
// came within the limit or a stop was asked for. A limit of 0 looks once without waiting.
int ScriptedPeer::ReadSome(int limitMs) {
    if (client_ == platform::NoSocket) return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    do {
        const platform::Result<bool> readable = platform::SocketWaitReadable(client_, std::min(SliceMs, MsLeft(deadline)));
        if (readable && readable.Value()) {
            char buffer[65536];
            const platform::Result<std::size_t> n = platform::SocketReceive(client_, buffer, sizeof buffer);
            if (n && n.Value() > 0) {
                pending_.append(buffer, n.Value());
                // Only received_ needs the lock; pending_ is touched by this thread alone.
                std::lock_guard<std::mutex> guard(mutex_);
                received_.append(buffer, n.Value());
                return 1;
            }
            // A successful receive of no bytes is the client's end of the stream. WouldBlock means
            // that there was nothing to read after all, and the wait goes on.
            if (n || n.Error().Code != platform::sockerr::WouldBlock) return 0;
        }
    } while (!Stopped() && MsLeft(deadline) > 0);
    return -1;
}

// With until given, takes everything up to and including its first occurrence; with until empty,
// takes count bytes. What lies beyond stays for the next step: "A\r\nB" read until "\n" gives
// "A\r\n" and leaves "B" in pending_.
bool ScriptedPeer::ReadUntil(std::string_view until, std::size_t count, int limitMs, const Step& step,
                             std::string& out) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        std::size_t take = 0;
        if (until.empty()) take = pending_.size() >= count ? count : 0;
        else if (const std::size_t at = pending_.find(until); at != std::string::npos) take = at + until.size();
        if (take > 0) {
            out = pending_.substr(0, take);
            pending_.erase(0, take);
            return true;
        }
        if (client_ == platform::NoSocket) {
            Fail(step, "no connection to read from");
            return false;
        }
        // The limit covers the whole read, so a client that sends byte by byte does not extend it.
        const int rc = ReadSome(MsLeft(deadline));
        if (rc == 0) {
            Fail(step, "the client closed; it had sent " + Quote(pending_) + " of this step");
            return false;
        }
        if (rc < 0) {
            Fail(step, Stopped() ? std::string("stopped")
                                 : "nothing complete within " + std::to_string(limitMs) + " ms; got " + Quote(pending_));
            return false;
        }
    }
}

void ScriptedPeer::RecordLine(const std::string& line) {
    // The line must end in '\n', as ReadUntil delivers it. "QUIT\r\n" has 6 characters and is cut
    // to 4; "QUIT\n" has 5 and is cut to 4 as well.
    const std::size_t end = line.size() >= 2 && line[line.size() - 2] == '\r' ? line.size() - 2 : line.size() - 1;
    std::lock_guard<std::mutex> guard(mutex_);
    lines_.push_back(line.substr(0, end));
}

bool ScriptedPeer::ExpectLine(const Step& step) {
    std::string line;
    if (!ReadUntil("\n", 0, limits_.ReadMs, step, line)) return false;
    // Recorded before the comparison, so that ClientLines also shows a line that was not the
    // expected one.
    RecordLine(line);
    // The line end is compared too: a line closed by a lone '\n' does not match.
    if (line == step.Argument + "\r\n") return true;
    Fail(step, "expected " + Quote(step.Argument + "\r\n") + ", got " + Quote(line));
    return false;
}

bool ScriptedPeer::ExpectBytes(const Step& step) {
    // The count is that of the decoded bytes: "\x00\x01" waits for 2 bytes, not 8.
    const std::string want = Unescape(step.Argument);
    std::string got;
    if (!ReadUntil({}, want.size(), limits_.ReadMs, step, got)) return false;
    if (got == want) return true;
    Fail(step, "expected " + Quote(want) + ", got " + Quote(got));
    return false;
}

// ReadMs applies to each line anew, not to the whole block. The closing line is recorded like the
// others.
bool ScriptedPeer::TakeLinesUntil(const Step& step) {
    const std::string end = step.Argument + "\r\n";
    for (;;) {
        std::string line;
        if (!ReadUntil("\n", 0, limits_.ReadMs, step, line)) return false;
        RecordLine(line);
        if (line == end) return true;
    }
}

bool ScriptedPeer::Stall(const Step& step) {
    // Nothing is read meanwhile; what the client sends waits in the system's buffers for the next
    // step.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::stoi(step.Argument));
    // Whole milliseconds left would end the stall up to one early.
    while (!Stopped() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !Stopped();
}

bool ScriptedPeer::ExpectSilence(const Step& step) {
    // Bytes that came along with an earlier read break the silence as much as new ones.
    if (!pending_.empty()) {
        Fail(step, "expected silence, got " + Quote(pending_));
        return false;
    }
    const int rc = ReadSome(std::stoi(step.Argument));
    if (rc == 1) Fail(step, "expected silence, got " + Quote(pending_));
    if (rc == 0) Fail(step, "expected silence, the client closed");
    // ReadSome also returns -1 on a stop, which must not pass for silence.
    return rc < 0 && !Stopped();
}

bool ScriptedPeer::ExpectClose(const Step& step) {
    if (pending_.empty()) {
        // A connection that is already closed counts as the client's close. If bytes arrive
        // instead, the loop below collects what else is there, so that the failure quotes more
        // than the first piece.
        const int rc = client_ == platform::NoSocket ? 0 : ReadSome(limits_.ReadMs);
        while (rc == 1 && ReadSome(0) == 1) {
        }
        if (rc < 0 && pending_.empty()) {
            Fail(step, Stopped() ? std::string("stopped")
                                 : "the client did not close within " + std::to_string(limits_.ReadMs) + " ms");
            return false;
        }
    }
    if (!pending_.empty()) {
        Fail(step, "expected the client's close, got " + Quote(pending_));
        return false;
    }
    // Closes this side as well, which leaves client_ free for a following !accept.
    CloseClient(false);
    return true;
}

bool ScriptedPeer::AcceptNext(const Step& step) {
    CloseClient(false);
    // Cleared after the close, because CloseClient still reads into pending_; bytes left from the
    // old connection would otherwise pass for the new client's.
    pending_.clear();
    if (AcceptClient()) return true;
    Fail(step, "no further connection within " + std::to_string(limits_.AcceptMs) + " ms");
    return false;
}

bool ScriptedPeer::Flood(const Step& step) {
    std::string_view rest = step.Argument;
    int gapMs = 0;
    if (step.Verb == "!trickle") {
        // For "20 500 abc" the gap becomes 20 and the limit 500, and "abc" is left as the text.
        gapMs = std::stoi(std::string(rest.substr(0, rest.find(' '))));
        rest.remove_prefix(rest.find(' ') + 1);
    }
    const int limitMs = std::stoi(std::string(rest.substr(0, rest.find(' '))));
    rest.remove_prefix(rest.find(' ') + 1);
    // Without a gap many lines go in one send: a slow system's calls must not set the pace.
    const std::string one = Unescape(rest) + "\r\n";
    // Without a gap, whole copies are added until there are at least 65536 bytes: a text of 5
    // characters makes 7 with its line end, and 9363 copies give 65541.
    std::string line = one;
    while (gapMs == 0 && line.size() < 65536) line += one;
    // With a gap, each send offers a single byte, so a line arrives drop by drop.
    const std::size_t piece = gapMs > 0 ? 1 : line.size();
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::size_t at = 0;
    // Sends never block, so that the limit and a stop are seen while the client reads nothing.
    static_cast<void>(platform::SocketSetNonBlocking(client_, true));
    bool ok = !Stopped();
    while (ok && !Stopped() && MsLeft(deadline) > 0) {
        if (gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        const platform::Result<bool> writable = platform::SocketWaitWritable(client_, std::min(SliceMs, MsLeft(deadline)));
        // The client is not reading; going round again checks the limit and the stop.
        if (!writable || !writable.Value()) continue;
        const platform::Result<std::size_t> n =
            platform::SocketSend(client_, line.data() + at, std::min(piece, line.size() - at));
        if (n && n.Value() > 0) {
            // Goes on where the last send ended and starts over at the end of the text, so partial
            // sends do not break the stream of lines.
            at = (at + n.Value()) % line.size();
            continue;
        }
        const int error = n ? platform::sockerr::WouldBlock : n.Error().Code;
        namespace se = platform::sockerr;
        // A client that leaves during the flood ends the step without a failure.
        if (error == se::Shutdown || error == se::ConnectionReset || error == se::ConnectionAborted) break;  // gone
        if (error != se::WouldBlock && error != se::Interrupted) {
            Fail(step, "cannot send: error " + std::to_string(error));
            ok = false;
        }
    }
    // Blocking again, because SendAll would report a WouldBlock as a failure.
    static_cast<void>(platform::SocketSetNonBlocking(client_, false));
    return ok && !Stopped();
}

bool ScriptedPeer::RunStep(const Step& step) {
    if (Stopped()) return false;
    const std::string& verb = step.Verb;
    // The text goes out as written, with a line end added; !send decodes its escapes and adds
    // nothing.
    if (verb == "S") return SendAll(step.Argument + "\r\n", step);
    if (verb == "!send") return SendAll(Unescape(step.Argument), step);
    if (verb == "C") return ExpectLine(step);
    if (verb == "!expect") return ExpectBytes(step);
    if (verb == "!until") return TakeLinesUntil(step);
    if (verb == "!stall") return Stall(step);
    if (verb == "!silence") return ExpectSilence(step);
    if (verb == "!eof") return ExpectClose(step);
    if (verb == "!accept") return AcceptNext(step);
    if (verb == "!flood" || verb == "!trickle") return Flood(step);
    if (verb == "!partial") {
        // Sends the text without a line end and then closes, so the client is left with an
        // unfinished line.
        const bool sent = SendAll(step.Argument, step);
        CloseClient(false);
        return sent;
    }
    if (verb == "!close" || verb == "!reset") {
        CloseClient(verb == "!reset");
        return true;
    }
    Fail(step, "unknown step");
    return false;
}

void ScriptedPeer::AwaitEnd() {
    if (client_ == platform::NoSocket) return;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // After a failure, leftover bytes would only be a consequence of it. The lock ends with
        // this block, since Fail below takes the same mutex.
        if (!failures_.empty()) return;
    }
    const Step end{0, "end of script", "", ""};
    // One deadline for all further reads. A client that stays connected and silent until then is
    // no failure; only unread bytes are, including those left over from the last step.
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.EndMs);
    int rc = 1;
    while (rc == 1 && !Stopped()) rc = ReadSome(MsLeft(deadline));
    if (!pending_.empty()) Fail(end, "the client sent " + Quote(pending_) + " after the last step");
}

}  // namespace testsupport
