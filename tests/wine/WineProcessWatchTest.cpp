// The process watch and a real Windows cons.exe under Debian's Wine, started each way a user starts it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "WineProgram.h"
#include "delivery/ProcessWatch.h"
#include "platform/Processes.h"
#include "platform/SystemText.h"
#include "support/ScratchDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using delivery::IsProcessRunning;

constexpr const char* kFolder = "Консультант Плюс";

// The machine's processes whose listed path lies in one folder, Unix or Windows form: the cons.exe
// that other tests run meanwhile stays out. What it lists for one watched process is kept, so that
// a failed look can tell what it saw.
class ProcessesIn final : public platform::ProcessTable {
public:
    explicit ProcessesIn(std::string folderName) : folderName_(std::move(folderName)) {}
    std::vector<int> ProcessIds() const override {
        std::vector<int> ours;
        for (int pid : platform::SystemProcesses().ProcessIds()) {
            const auto path = ExecutablePath(pid, 4096);
            if (path && path->find(folderName_) != std::string::npos) ours.push_back(pid);
        }
        return ours;
    }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        auto path = platform::SystemProcesses().ExecutablePath(pid, maxLength);
        if (pid == watched_) watchedPaths_ += "\n  " + path.value_or("(nothing)");
        return path;
    }
    void Watch(int pid) { watched_ = pid; }
    // What the watched process was listed as since the last call.
    std::string TakeWatchedPaths() const { return std::exchange(watchedPaths_, std::string()); }

private:
    std::string folderName_;
    int watched_ = -1;
    mutable std::string watchedPaths_;
};

// One process alone, as the watch sees it.
class OneProcess final : public platform::ProcessTable {
public:
    explicit OneProcess(int pid) : pid_(pid) {}
    std::vector<int> ProcessIds() const override { return {pid_}; }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        return platform::SystemProcesses().ExecutablePath(pid, maxLength);
    }

private:
    int pid_;
};

enum class Listed { UnixPath, WindowsPath };

struct Way {
    const char* name;
    std::vector<std::string> args;  // after "wine"; "@U" is the Unix path of cons.exe, "@W" its Windows path
    bool fromItsFolder;
    bool viaStart;  // "wine start" hands the program to a process of its own and returns
    Listed listed;
    friend void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }
};

class StartedUnderWine : public testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        winetest::UseTestPrefix();
        platform::SetWorkingCodePage(1251);
        const std::string consExe = winetest::PlaceConsExe(scratch_.File(kFolder));
        // As the program holds them: in its code page.
        unixPath_ = platform::FromSystemText(consExe);
        windowsPath_ = platform::FromSystemText(winetest::ZDrivePath(consExe));
    }
    std::vector<std::string> Args() const {
        std::vector<std::string> args = GetParam().args;
        for (std::string& a : args) {
            if (a == "@U") a = platform::ToSystemText(unixPath_);
            if (a == "@W") a = platform::ToSystemText(windowsPath_);
        }
        return args;
    }
    std::string Expected() const { return GetParam().listed == Listed::UnixPath ? unixPath_ : windowsPath_; }

    support::ScratchDir scratch_;
    std::string unixPath_;
    std::string windowsPath_;
};

TEST_P(StartedUnderWine, IsSeenAsConsExeWhileItRuns) {
    const Way& way = GetParam();
    ProcessesIn ours(std::filesystem::path(scratch_.Path()).filename().string());
    const auto seen = [&] {
        return IsProcessRunning("CONS.EXE", false, ours) && IsProcessRunning(Expected(), true, ours);
    };
    winetest::WineProgram wine(Args(), way.fromItsFolder ? scratch_.File(kFolder) : scratch_.Path());
    ours.Watch(wine.Pid());

    // From the moment Wine's loader runs (its command line still "wine64 cons.exe ..." at first)
    // every look finds the program, so the first look follows at once; a program that "start"
    // hands on shows once it runs.
    const auto startLimit = Clock::now() + std::chrono::seconds(60);
    while (!(way.viaStart ? seen() : wine.IsLoader()) && Clock::now() < startLimit) {
        if (way.viaStart) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const OneProcess loader(wine.Pid());
    int looks = 0;
    for (const auto until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until; ++looks) {
        // The loader alone, as often as it can be read: the moments of its start that a look must
        // survive last a fraction of a millisecond on an idle machine.
        const auto next = Clock::now() + std::chrono::milliseconds(10);
        while (!way.viaStart && Clock::now() < next) {
            ASSERT_EQ(loader.ExecutablePath(wine.Pid(), 4096), Expected()) << "look " << looks << " at the loader";
        }
        if (way.viaStart) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        static_cast<void>(ours.TakeWatchedPaths());
        ASSERT_TRUE(seen()) << "look " << looks << " at the whole list; the loader was listed as"
                            << ours.TakeWatchedPaths();
    }

    // The update ends: its input closes, or, handed on by "start", it is stopped.
    wine.CloseInput();
    if (way.viaStart) {
        for (int pid : ours.ProcessIds()) kill(pid, SIGKILL);
    }
    const auto endLimit = Clock::now() + std::chrono::seconds(30);
    while (seen() && Clock::now() < endLimit) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(seen()) << "an ended program is no longer listed";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StartedUnderWine,
    testing::Values(Way{"ByNameWithArgument", {"cons.exe", "/adm"}, true, false, Listed::UnixPath},
                    Way{"ByNameAlone", {"cons.exe"}, true, false, Listed::UnixPath},
                    Way{"ByUnixPath", {"@U"}, false, false, Listed::UnixPath},
                    Way{"ByWindowsPath", {"@W", "/adm"}, false, false, Listed::WindowsPath},
                    Way{"StartUnix", {"start", "/unix", "@U", "60"}, false, true, Listed::WindowsPath},
                    Way{"StartByName", {"start", "cons.exe", "60"}, true, true, Listed::WindowsPath}),
    [](const testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
