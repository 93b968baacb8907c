// Sends the system's message with an attachment of the given size (MiB, default 64) to a local
// sink on loopback, and prints wall time, CPU time and peak memory of this process. Beside it, in
// the same run, a plain writer sends the very same writes (caught from the message writer
// beforehand), one send() each: the sender's CPU over that writer's is the cost of the send path
// itself.
//
//   send_mail_bench [MiB] [both|client|lines|writer] [rounds]
//   (writer: the message writer alone, on no socket; rounds: of both in turn, the median ratio)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessage.h"
#include "smtp/IdSMTP.h"
#include "support/ChildProcess.h"
#include "transport/IdIOHandler.h"

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Usage {
    double cpu;
    double user;
    long peakKiB;
};

Usage Now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return {Seconds(u.ru_utime) + Seconds(u.ru_stime), Seconds(u.ru_utime), u.ru_maxrss};
}

// Pseudo-random bytes written a mebibyte at a time, so that making the file costs no memory.
void MakeFile(const std::string& path, std::int64_t mebibytes) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::int64_t i = 0; i < mebibytes; ++i) {
        for (char& b : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            b = static_cast<char>(state);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void FillMessage(TIdMessage& message, const std::string& file) {
    message.From.Address = "sender@example.org";
    message.Recipients.SetAddressesText("engineer@example.org");
    message.Subject = "USR " + base::W("Клиент");
    message.Body.Add(base::W("Пополнение завершено."));
    TIdAttachment::Create(message.Parts, file);
}

// Keeps every write of the message writer as it came.
class RecordingHandler : public TIdIOHandler {
public:
    explicit RecordingHandler(bool keep = true) : keep_(keep) {}
    std::vector<std::string> Writes;
    std::int64_t Count = 0;
    void CloseHandle() override {}
    void ConnectSocket(const std::string&, int, int, const std::string&, int) override {}
    bool Connected() const override { return true; }
    void Open() override {}
    bool WaitReadable(int) override { return false; }
    std::int64_t ReceiveBytes(void*, std::int64_t) override { return 0; }
    std::int64_t SendBytes(const void* buffer, std::int64_t count) override {
        ++Count;
        if (keep_) Writes.emplace_back(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    const platform::SysError& LastError() const override { return noError_; }

private:
    bool keep_;
    platform::SysError noError_;
};

// The message written onto a handler that keeps (or only counts) every write.
std::vector<std::string> MessageWrites(const std::string& file, bool keep = true) {
    RecordingHandler recorder(keep);
    TIdMessageClient writer;
    writer.SetIOHandler(&recorder);
    TIdMessage message;
    FillMessage(message, file);
    writer.WriteMessage(message);
    writer.SetIOHandler(nullptr);
    return std::move(recorder.Writes);
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("the sink stopped taking data");
        at += static_cast<std::size_t>(n);
    }
}

// Reads up to the end of one reply line ("250 ..."); a dialogue of one-line replies.
void ReadReply(int fd) {
    std::string line;
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n') return;
    }
    throw std::runtime_error("the sink closed");
}

// The dialogue by hand, then each write with one send().
void SendLines(int port, const std::vector<std::string>& writes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the sink");
    ReadReply(fd);
    for (const char* command : {"EHLO bench\r\n", "RSET\r\n", "MAIL FROM:<sender@example.org>\r\n",
                                "RCPT TO:<engineer@example.org>\r\n", "DATA\r\n"}) {
        SendAll(fd, command);
        ReadReply(fd);
    }
    for (const std::string& write : writes) SendAll(fd, write);
    SendAll(fd, ".\r\n");
    ReadReply(fd);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t mebibytes = argc > 1 ? std::atoll(argv[1]) : 64;
    const std::string mode = argc > 2 ? argv[2] : "both";
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const bool client = mode == "both" || mode == "client";
    const bool lines = mode == "both" || mode == "lines";
    const bool writerOnly = mode == "writer";
    if (!client && !lines && !writerOnly) {
        std::fprintf(stderr, "send_mail_bench: mode is both, client, lines or writer\n");
        return 2;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "delvorin-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    const std::string file = folder + "/CONS0001.USR";
    int status = 0;
    try {
        MakeFile(file, mebibytes);
        support::ChildProcess sink({"/usr/bin/python3", std::string(DELVORIN_SOURCE_DIR) + "/tools/smtp_null_sink.py"});
        const auto portLine = sink.ReadLine(std::chrono::seconds(30));
        if (!portLine) throw std::runtime_error("the sink did not start");

        std::printf("attachment      %lld MiB\n", static_cast<long long>(mebibytes));
        const int port = std::stoi(*portLine);
        // One send of the message by the client: its CPU seconds (user + system).
        const auto sendByClient = [&](bool report) {
            const Usage before = Now();
            const auto start = std::chrono::steady_clock::now();
            {
                TIdSMTP smtp;
                smtp.SetHost("127.0.0.1");
                smtp.SetPort(port);
                smtp.ConnectToHost(4500);
                TIdMessage message;
                FillMessage(message, file);
                smtp.SendMail(message);
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const Usage after = Now();
            const auto received = sink.ReadLine(std::chrono::seconds(30));
            if (report) {
                std::printf("sink            %s bytes of message data\n", received ? received->c_str() : "(nothing)");
                std::printf("wall time       %.3f s (connect included)\n", wall);
                std::printf("CPU time        %.3f s (user + system, this process; user %.3f s)\n", after.cpu - before.cpu,
                            after.user - before.user);
                std::printf("peak memory     %ld KiB (before the send: %ld KiB)\n", after.peakKiB, before.peakKiB);
            }
            return Usage{after.cpu - before.cpu, after.user - before.user, after.peakKiB};
        };
        const auto sendByPlainWriter = [&](const std::vector<std::string>& writes, bool report) {
            const Usage before = Now();
            SendLines(port, writes);
            const Usage after = Now();
            const auto received = sink.ReadLine(std::chrono::seconds(30));
            if (report)
                std::printf("plain writer    %zu writes, %s bytes of message data, CPU time %.3f s (user %.3f s)\n",
                            writes.size(), received ? received->c_str() : "(nothing)", after.cpu - before.cpu,
                            after.user - before.user);
            return Usage{after.cpu - before.cpu, after.user - before.user, after.peakKiB};
        };
        if (writerOnly) {
            // The writer's own CPU, with no socket under it.
            const Usage before = Now();
            MessageWrites(file, false);
            const Usage after = Now();
            std::printf("writer alone    CPU time %.3f s (user %.3f s)\n", after.cpu - before.cpu, after.user - before.user);
        }
        // The first send by the client comes before the writes are caught, so that its peak memory
        // is its own.
        const Usage firstClient = client ? sendByClient(true) : Usage{};
        if (lines) {
            const std::vector<std::string> writes = MessageWrites(file);
            const Usage firstPlain = sendByPlainWriter(writes, true);
            if (client) {
                // Rounds of the two in turn, so that a machine whose speed drifts moves both alike.
                std::vector<Usage> clients{firstClient}, plains{firstPlain};
                std::vector<double> ratios{firstClient.cpu / firstPlain.cpu};
                for (int round = 1; round < rounds; ++round) {
                    clients.push_back(sendByClient(false));
                    plains.push_back(sendByPlainWriter(writes, false));
                    ratios.push_back(clients.back().cpu / plains.back().cpu);
                }
                std::string all;
                for (const double r : ratios) all += " " + std::to_string(r).substr(0, 5);
                const auto median = [](std::vector<double> values) {
                    std::sort(values.begin(), values.end());
                    return values[values.size() / 2];
                };
                // The user/system split is the kernel's sampling; their sum is exact.
                const auto printMedians = [&](const char* who, const std::vector<Usage>& usages) {
                    std::vector<double> cpu, user;
                    for (const Usage& u : usages) {
                        cpu.push_back(u.cpu);
                        user.push_back(u.user);
                    }
                    std::printf("%s CPU time %.3f s, user %.3f s (medians)\n", who, median(cpu), median(user));
                };
                printMedians("sender         ", clients);
                printMedians("plain writer   ", plains);
                std::printf("ratio           %.3f (sender CPU / plain writer CPU; median of %zu rounds:%s)\n",
                            median(ratios), ratios.size(), all.c_str());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "send_mail_bench: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
