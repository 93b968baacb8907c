#pragma once
// A stand-in for the K+ update: a real program named cons.exe, run from a folder of the test's
// own until End() or the object's end.
#include <memory>
#include <string>

namespace support {

class ConsUpdate {
public:
    // Returns once the process lists under its name. Raises std::runtime_error.
    explicit ConsUpdate(const std::string& folder);
    ~ConsUpdate();
    ConsUpdate(const ConsUpdate&) = delete;
    ConsUpdate& operator=(const ConsUpdate&) = delete;

    const std::string& Path() const noexcept { return path_; }
    int Pid() const noexcept;
    void End();

private:
    struct Process;
    std::string path_;
    std::unique_ptr<Process> process_;
};

}  // namespace support
