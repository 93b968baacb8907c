// Sends the system's message with an attachment of the given size (MiB, default 64) to a local
// sink on loopback, and prints wall time, CPU time and peak memory of this process.
//   send_mail_bench [MiB]                               a sink of its own, plain
//   send_mail_bench MiB HOST:PORT SECURITY [CA.pem]     a server already running (tls, starttls,
//                                                       none), trusting only CA.pem when given
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "delivery/MailServerSettings.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessage.h"
#include "smtp/IdSMTP.h"
#include "support/ChildProcess.h"

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Usage {
    double cpu;
    long peakKiB;
};

Usage Now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return {Seconds(u.ru_utime) + Seconds(u.ru_stime), u.ru_maxrss};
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

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t mebibytes = argc > 1 ? std::atoll(argv[1]) : 64;
    const std::string server = argc > 2 ? argv[2] : "";
    const std::string security = argc > 3 ? argv[3] : "none";
    const std::string authority = argc > 4 ? argv[4] : "";
    std::string folder = (std::filesystem::temp_directory_path() / "delvorin-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    const std::string file = folder + "/CONS0001.USR";
    int status = 0;
    try {
        MakeFile(file, mebibytes);
        std::unique_ptr<support::ChildProcess> sink;
        std::optional<std::string> port;
        if (server.empty()) {
            sink = std::make_unique<support::ChildProcess>(
                std::vector<std::string>{"/usr/bin/python3", std::string(DELVORIN_SOURCE_DIR) + "/tools/smtp_null_sink.py"});
            port = sink->ReadLine(std::chrono::seconds(30));
            if (!port) throw std::runtime_error("the sink did not start");
        }
        const delivery::MailServerAddress address =
            server.empty() ? delivery::MailServerAddress{"127.0.0.1", static_cast<std::uint16_t>(std::stoi(*port))}
                           : delivery::ParseServerField(server, 25);

        std::string tls;
        const Usage before = Now();
        const auto start = std::chrono::steady_clock::now();
        {
            TIdSMTP smtp;
            smtp.SetHost(address.Host);
            smtp.SetPort(address.Port);
            smtp.Security = delivery::ParseSecurity(security);
            if (!authority.empty()) smtp.TLSAnchors.Pem = FileText(authority);
            smtp.ConnectToHost(4500);
            TIdMessage message;
            message.From.Address = "sender@example.org";
            message.Recipients.SetAddressesText("engineer@example.org");
            message.Subject = "USR " + base::W("Клиент");
            message.Body.Add(base::W("Пополнение завершено."));
            TIdAttachment::Create(message.Parts, file);
            smtp.SendMail(message);
            tls = smtp.TLSVersion();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Usage after = Now();
        const auto received = sink ? sink->ReadLine(std::chrono::seconds(30)) : std::nullopt;

        std::printf("attachment      %lld MiB\n", static_cast<long long>(mebibytes));
        std::printf("sink            %s bytes of message data\n", received ? received->c_str() : "(not ours)");
        std::printf("security        %s%s\n", security.c_str(), tls.empty() ? " (plain)" : (" (" + tls + ")").c_str());
        std::printf("wall time       %.2f s (connect with its 125 ms poll step included)\n", wall);
        std::printf("CPU time        %.2f s (user + system, this process)\n", after.cpu - before.cpu);
        std::printf("peak memory     %ld KiB (before the send: %ld KiB)\n", after.peakKiB, before.peakKiB);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "send_mail_bench: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
