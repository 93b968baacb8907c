#pragma once
// A fresh folder of our own under the temporary folder, removed with everything in it.
#include <string>
#include <string_view>

namespace support {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const noexcept { return path_; }
    // The name (with "/" between its folders) joined to the folder with the system's separators.
    std::string File(std::string_view name) const;
    // Writes the bytes to the named file in the folder and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::string path_;
};

// The whole content of a file (raises std::runtime_error when it cannot be read).
std::string ReadFileBytes(const std::string& path);

}  // namespace support
