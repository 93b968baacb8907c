#pragma once
// A scripted TCP peer on 127.0.0.1 (or ::1) that replays one dialogue on its own thread, so that a protocol
// test reads as the dialogue it checks.
//
// The transcript has one step per line. Leading blanks are ignored, and so are empty lines and
// lines that begin with "#".
//
//   S: <text>        send text and CR LF ("S:" alone sends a bare CR LF)
//   C: <text>        expect one client line: exactly text and CR LF
//   !send <bytes>    send bytes without a line end; \r \n \t \\ \xHH are escapes (garbage, half lines)
//   !expect <bytes>  expect exactly these bytes (same escapes), whatever their line ends
//   !until <text>    take client lines up to and including one that is exactly text and CR LF
//                    (a message body up to "."); they are recorded, not checked
//   !stall <ms>      send nothing for that long (the client may keep writing; it is read later)
//   !silence <ms>    expect no byte from the client for that long
//   !partial <text>  send text without a line end, then close (a close in mid-line)
//   !close           close the connection
//   !reset           abort the connection, so that the client sees a reset
//   !eof             expect the client to close without sending anything more
//   !accept          close the connection and wait for the client's next one
//   !flood <ms> <text>
//                    send text and CR LF again and again for that long, or until the client has
//                    gone (a reply that never ends); same escapes as !send
//   !trickle <gap> <ms> <text>
//                    the same, one byte every gap ms (a reply that never ends, slowly)
//
// When the last step is not a close, the peer waits for the client to close (at most EndLimitMs);
// client bytes after the end of the script are a failure. Every wait is bounded, so a client that
// goes quiet fails the script instead of hanging the test.
//
// Example:
//   testsupport::ScriptedPeer peer(R"(
//       S: 220 ready
//       C: EHLO host
//       S: 250 ok
//       !close
//   )");
//   client.SetHost("127.0.0.1");
//   client.SetPort(peer.Port());
//   ...
//   EXPECT_EQ(peer.Finish(), "");   // empty, or what was expected and what arrived
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Socket.h"
#include "support/LoopbackListeners.h"
#include <vector>

namespace testsupport {

struct ScriptedPeerLimits {
    int AcceptMs = 5000;  // for the client to connect
    int ReadMs = 5000;  // for each expected client line or bytes
    int EndMs = 5000;  // for the client's close after the last step
};

class ScriptedPeer {
public:
    // Listens on address (numeric, either family) at a port of the system's choice.
    explicit ScriptedPeer(std::string_view transcript, ScriptedPeerLimits limits = {},
                          std::string_view address = "127.0.0.1");
    // Stops the script wherever it is and closes everything.
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const noexcept { return port_; }

    // Waits (at most limitMs) for the script to end; returns "" when every step went as written,
    // else the failures: the step, what was expected and what arrived.
    std::string Finish(int limitMs = 15000);

    // What the client sent, as it arrived: every byte, and the lines without their CR LF.
    std::string Received() const;
    std::vector<std::string> ClientLines() const;
    // How many connections were accepted.
    int Connections() const;

    // A transcript line's escapes made bytes (also for tests that build expected bytes).
    static std::string Unescape(std::string_view text);
    // Bytes made printable for a report: CR, LF, tab, backslash and non-ASCII bytes escaped.
    static std::string Printable(std::string_view bytes);

private:
    struct Step {
        int Line = 0;  // in the transcript, from 1
        std::string Source;
        std::string Verb;
        std::string Argument;
    };

    static std::vector<Step> Parse(std::string_view transcript, std::vector<std::string>& errors);
    void Run();
    bool RunStep(const Step& step);
    bool ExpectLine(const Step& step);
    bool ExpectBytes(const Step& step);
    bool TakeLinesUntil(const Step& step);
    bool Stall(const Step& step);
    bool ExpectSilence(const Step& step);
    bool ExpectClose(const Step& step);
    bool AcceptNext(const Step& step);
    bool Flood(const Step& step);
    void RecordLine(const std::string& line);
    bool AcceptClient();
    void CloseClient(bool reset);
    bool SendAll(std::string_view bytes, const Step& step);
    // Reads until `until` is among the pending bytes (or count bytes when until is empty).
    bool ReadUntil(std::string_view until, std::size_t count, int limitMs, const Step& step, std::string& out);
    // 1 bytes came, 0 the client closed, -1 the limit passed or the peer was stopped.
    int ReadSome(int limitMs);
    void AwaitEnd();
    void Fail(const Step& step, const std::string& what);
    bool Stopped() const noexcept { return stop_.load(); }

    ScriptedPeerLimits limits_;
    std::vector<Step> steps_;
    SocketLibrary library_;  // first, so that it outlives the sockets
    platform::SocketId listener_ = platform::NoSocket;
    platform::SocketId client_ = platform::NoSocket;
    int port_ = 0;
    std::string pending_;  // received and not yet consumed by a step

    mutable std::mutex mutex_;
    std::string received_;
    std::vector<std::string> lines_;
    std::vector<std::string> failures_;
    int connections_ = 0;

    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace testsupport
