// Sends the system's message with an attachment of the given size (MiB) to a server that runs
// already, with the security asked for, and prints its wall time; CPU time and peak memory are
// the whole process's, measured from outside (/usr/bin/time). bench/tls_bench.sh and
// bench/side_by_side.sh run it; the Windows build runs under Wine for bench/wine_vs_linux.sh.
//
//   send_mail_tls_bench MiB HOST:PORT SECURITY [CA.pem [FILE]]
//     SECURITY: tls, starttls, auto, none; CA.pem: the only authority trusted; FILE: an attachment
//     made beforehand (MiB is then ignored), so that a whole-process time holds the send alone
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "delivery/MailServerSettings.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessage.h"
#include "smtp/IdSMTP.h"

namespace {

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
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: send_mail_tls_bench MiB HOST:PORT SECURITY [CA.pem]\n");
        return 2;
    }
    const std::int64_t mebibytes = std::atoll(argv[1]);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("delvorin-bench-" + std::to_string(std::random_device()()));
    const std::string file = argc > 5 ? argv[5] : (folder / "CONS0001.USR").string();
    int status = 0;
    try {
        const delivery::MailServerAddress address = delivery::ParseServerField(argv[2], 25);
        if (argc <= 5) {
            std::filesystem::create_directories(folder);
            MakeFile(file, mebibytes);
        }
        std::string version;
        const auto start = std::chrono::steady_clock::now();
        {
            TIdSMTP smtp;
            smtp.SetHost(address.Host);
            smtp.SetPort(address.Port);
            smtp.Security = delivery::ParseSecurity(argv[3]);
            if (argc > 4 && *argv[4] != 0) smtp.TLSAnchors.Pem = FileText(argv[4]);
            smtp.ConnectToHost(4500);
            TIdMessage message;
            message.From.Address = "sender@example.org";
            message.Recipients.SetAddressesText("engineer@example.org");
            message.Subject = "USR " + base::W("Клиент");
            message.Body.Add(base::W("Пополнение завершено."));
            TIdAttachment::Create(message.Parts, file);
            smtp.SendMail(message);
            version = smtp.TLSVersion();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("attachment      %lld MiB\n", static_cast<long long>(mebibytes));
        std::printf("security        %s (%s)\n", argv[3], version.empty() ? "plain" : version.c_str());
        std::printf("wall time       %.3f s (connect included)\n", wall);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "send_mail_tls_bench: %s\n", e.what());
        status = 1;
    }
    std::error_code ignored;
    if (argc <= 5) std::filesystem::remove_all(folder, ignored);
    return status;
}
