#include "support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace support {

ScratchDir::ScratchDir() {
    namespace fs = std::filesystem;
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path temp = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = temp / ("delvorin-" + std::to_string(random() % 1000000000u));
        std::error_code error;
        // Only a folder this call made is ours: one that exists already belongs to someone else.
        if (!fs::create_directory(candidate, error)) continue;
        // A temporary folder reached through a link would make every path differ from what the
        // system reports.
        path_ = fs::canonical(candidate).string();
        return;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Not through std::filesystem::path: its narrow names are UTF-8 on Windows, while ours are in the
// system's code page.
std::string ScratchDir::File(std::string_view name) const {
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string path = path_ + separator + std::string(name);
    for (std::size_t i = path_.size(); i < path.size(); ++i)
        if (path[i] == '/') path[i] = separator;
    return path;
}

std::string ScratchDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace support
