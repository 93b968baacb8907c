#pragma once
// What the fuzz targets share: a check that stops the run with its reason, a scratch file of the
// process's own, and decoders for reading back what the encoders wrote.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// A property that does not hold is a finding: print why and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail (%zu bytes): ", detail.size());
        for (unsigned char c : detail.substr(0, 400)) {
            if (c >= 0x20 && c < 0x7F && c != '\\') std::fputc(c, stderr);
            else std::fprintf(stderr, "\\x%02X", c);
        }
        std::fputc('\n', stderr);
    }
    std::abort();
}

inline void Check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) Fail(what, detail);
}

// A file that only this process uses, in a RAM-backed folder when there is one.
inline const std::string& ScratchPath(const char* name) {
    static const std::string path = [name] {
        const char* dir = std::getenv("TMPDIR");
        std::string folder = dir != nullptr && *dir != '\0' ? dir : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        return folder + "/delvorin-fuzz-" + name + "-" + std::to_string(getpid());
    }();
    return path;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Groups of four table characters back to three bytes; fill characters end the group. False when a
// character is not in the table or the groups are incomplete.
inline bool Decode3to4(std::string_view text, std::string_view table, char fill, std::string& out) {
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned value = 0;
        int fills = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (fills > 0 || (c == fill && k >= 2 && i + 4 == text.size())) {
                if (c != fill) return false;
                ++fills;
                value <<= 6;
                continue;
            }
            const std::size_t index = table.find(c);
            if (index == std::string_view::npos) return false;
            value = (value << 6) | static_cast<unsigned>(index);
        }
        out += static_cast<char>((value >> 16) & 0xFF);
        if (fills < 2) out += static_cast<char>((value >> 8) & 0xFF);
        if (fills < 1) out += static_cast<char>(value & 0xFF);
    }
    return true;
}

inline constexpr std::string_view kBase64Table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "=XX" is a byte, "=" CR LF (or "=" at the very end) a soft break, anything else itself.
inline bool DecodeQuotedPrintable(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size()) return true;
        if (text.substr(i + 1, 2) == "\r\n") {
            i += 2;
            continue;
        }
        if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return false;
        out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
        i += 2;
    }
    return true;
}

}  // namespace fuzz
