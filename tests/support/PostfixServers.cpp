/*
 * Gives tests the ports, the certificate and the results of a running Postfix by reading files: a
 * list of keys and values, the mail folder and the log. The constructor reads the list once, and
 * later calls look up their paths and ports in it. Waiting is done by polling: each round reads
 * the folder or the log afresh until the result is complete, and passing the limit raises
 * std::runtime_error. For a session without a delivery, take LogLength before it starts and pass
 * that number to SessionLog.
 */
#include "support/PostfixServers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/SourceTree.h"

namespace support {

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives no lines, just like an empty one, so a poll simply tries
// again. The '\r' is dropped so that lines ending in CRLF and in LF compare alike.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// A line of Postfix's log: "Jan 01 01:08:18 HOST postfix/NAME/smtpd[PID]: TEXT". The tag
// ("postfix/NAME/smtpd[PID]") names one process, and so one session at a time for smtpd.
struct LogLine {
    std::string Tag;
    std::string Text;
};

// "... HOST postfix/relay/smtpd[42]: connect from x" gives the tag "postfix/relay/smtpd[42]" and
// the text "connect from x". A line of another form keeps its whole text under an empty tag, so
// that indexes still match the lines of the file.
LogLine Parse(const std::string& line) {
    const std::size_t from = line.find(" postfix/");
    const std::size_t end = from == std::string::npos ? from : line.find("]: ", from);
    if (end == std::string::npos) return {"", line};
    return {line.substr(from + 1, end + 1 - from - 1), line.substr(end + 3)};
}

// The queue id of the delivery to recipient, or empty while there is none.
std::string QueueIdOf(const std::vector<LogLine>& log, const std::string& recipient) {
    const std::string to = ": to=<" + recipient + ">,";
    for (const LogLine& line : log) {
        const std::size_t at = line.Text.find(to);
        if (at != std::string::npos && line.Tag.find("/virtual[") != std::string::npos)
            return line.Text.substr(0, at);
    }
    return "";
}

// The session's lines and the queue entry's, once both have ended; empty until then.
std::vector<std::string> LinesOfDelivery(const std::vector<LogLine>& log, const std::string& queueId) {
    // log.size() stands for "not found", here and for last below.
    std::size_t client = log.size();
    bool removed = false;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (StartsWith(log[i].Text, queueId + ": client=")) client = i;
        if (log[i].Text == queueId + ": removed") removed = true;
    }
    if (client == log.size() || !removed) return {};
    // The process that logged "client=" is the one that took the message in. It may serve many
    // sessions in turn under one tag, so the search goes outwards from that line to the nearest
    // connect and disconnect.
    const std::string& session = log[client].Tag;
    std::size_t first = client;
    while (first > 0 && !(log[first].Tag == session && StartsWith(log[first].Text, "connect from"))) --first;
    std::size_t last = client;
    while (last < log.size() && !(log[last].Tag == session && StartsWith(log[last].Text, "disconnect from"))) ++last;
    // The message can be delivered before its session ends; the caller then polls again.
    if (last == log.size()) return {};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < log.size(); ++i) {
        // Lines of other processes lie between the session's own, hence the test of the tag. Lines
        // of the queue entry count wherever they stand, and one that belongs to both is added
        // once.
        const bool ofSession = i >= first && i <= last && log[i].Tag == session;
        if (ofSession || StartsWith(log[i].Text, queueId + ": ")) lines.push_back(log[i].Tag + ": " + log[i].Text);
    }
    return lines;
}

// Only the header is searched, so a body that quotes the field does not match.
bool DeliveredTo(const std::string& path, const std::string& recipient) {
    for (const std::string& line : ReadLines(path)) {
        if (line.empty()) return false;  // the end of the header
        if (line == "Delivered-To: " + recipient) return true;
    }
    return false;
}

}  // namespace

PostfixServers::PostfixServers() {
    const std::string path = BuildFile("postfix/servers.txt");
    const std::vector<std::string> lines = ReadLines(path);
    if (lines.empty())
        throw std::runtime_error("Postfix is not running (no " + path + "); ctest starts it with the test postfix.Start");
    for (const std::string& line : lines) {
        // Only the first blank separates, so a value may hold blanks itself: "skip no server here"
        // gives the key "skip" and the value "no server here".
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos) values_[line.substr(0, blank)] = line.substr(blank + 1);
    }
    const auto skip = values_.find("skip");
    if (skip != values_.end()) skip_ = skip->second;
}

std::string PostfixServers::Value(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) throw std::runtime_error("the Postfix fixture wrote no " + key);
    return found->second;
}

// A listener missing from the list raises std::runtime_error through Value.
int PostfixServers::Port(const std::string& listener) const { return std::stoi(Value(listener)); }

std::string PostfixServers::AuthorityPem() const {
    std::ifstream in(LinuxFile(Value("ca")), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string PostfixServers::WaitForMessage(const std::string& recipient, int limitMs) const {
    const std::string folder = LinuxFile(Value("mail") + "/inbox/new");
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    do {
        std::error_code error;  // the folder is made with the first delivery
        // With the error code given, a missing folder yields an empty range instead of an
        // exception, and the poll goes on.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (DeliveredTo(entry.path().string(), recipient)) return entry.path().string();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    throw std::runtime_error("no message for " + recipient + " arrived in " + folder);
}

std::vector<std::string> PostfixServers::DeliveryLog(const std::string& recipient, int limitMs) const {
    const std::string path = LinuxFile(Value("log"));
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    do {
        // Parsing the whole log anew lets a line caught half written be read whole in the next
        // round.
        std::vector<LogLine> log;
        for (const std::string& line : ReadLines(path)) log.push_back(Parse(line));
        const std::string queueId = QueueIdOf(log, recipient);
        if (!queueId.empty()) {
            std::vector<std::string> lines = LinesOfDelivery(log, queueId);
            if (!lines.empty()) return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    throw std::runtime_error("Postfix logged no finished delivery to " + recipient + " in " + path);
}

// Counts with ReadLines, as SessionLog does, so the result is the index of the next line to be
// logged.
std::size_t PostfixServers::LogLength() const { return ReadLines(LinuxFile(Value("log"))).size(); }

std::vector<std::string> PostfixServers::SessionLog(const std::string& listener, std::size_t from, int limitMs) const {
    const std::string path = LinuxFile(Value("log"));
    const std::string process = "postfix/" + listener + "/smtpd[";
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    do {
        std::vector<LogLine> log;
        for (const std::string& line : ReadLines(path)) log.push_back(Parse(line));
        std::string session;
        std::vector<std::string> lines;
        // While the log is no longer than from, the loop finds nothing and the next round looks
        // again.
        for (std::size_t i = from; i < log.size(); ++i) {
            if (session.empty() && StartsWith(log[i].Tag, process) && StartsWith(log[i].Text, "connect from"))
                session = log[i].Tag;
            // The first connect fixes the tag; from then on lines of sessions running at the same
            // time are left out.
            if (session.empty() || log[i].Tag != session) continue;
            lines.push_back(log[i].Tag + ": " + log[i].Text);
            if (StartsWith(log[i].Text, "disconnect from")) return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    throw std::runtime_error("Postfix logged no finished session on " + listener + " in " + path);
}

std::string UniqueRecipient(const std::string& name) {
    std::random_device seed;
    std::ostringstream address;
    // Two random draws in hex follow the name, which keeps recipients of separate runs apart in a
    // mail folder and a log that they share.
    address << name << '-' << std::hex << seed() << seed() << "@example.org";
    return address.str();
}

}  // namespace support
