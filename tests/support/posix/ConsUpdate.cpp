#include "support/ConsUpdate.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace support {

// A copy of sleep under the update's name.
struct ConsUpdate::Process {
    ChildProcess Child;
};

ConsUpdate::ConsUpdate(const std::string& folder) : path_(folder + "/cons.exe") {
    std::filesystem::copy_file("/bin/sleep", path_);
    process_.reset(new Process{ChildProcess(std::vector<std::string>{path_, "600"})});
    // The child shows under its own name once its exec is through.
    const std::string exe = "/proc/" + std::to_string(Pid()) + "/exe";
    for (int i = 0; i < 400; ++i) {
        std::error_code error;
        if (std::filesystem::read_symlink(exe, error).filename() == "cons.exe") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("cons.exe did not start");
}

ConsUpdate::~ConsUpdate() = default;

int ConsUpdate::Pid() const noexcept { return process_ ? process_->Child.Pid() : -1; }

void ConsUpdate::End() { process_.reset(); }

}  // namespace support
