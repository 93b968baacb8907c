/*
 * Puts a script named xdg-open first on PATH, opens an address full of shell syntax and reads back
 * the arguments the script received. The opener runs as a process of its own, so the test waits
 * for its record to appear. PATH belongs to the whole process, which is why each test saves it and
 * puts it back afterwards.
 */
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A stand-in opener on PATH that writes each argument it gets on a line of its own.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("delvorin-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(dir_);
        record_ = dir_ / "args.txt";
        const fs::path opener = dir_ / "xdg-open";
        // The script writes to args.txt.tmp and then renames it, so args.txt appears complete or
        // not at all. The stream is a temporary and closes at the end of this statement, before
        // the script can be run.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record_.string()
                              << ".tmp'\nmv '" << record_.string() << ".tmp' '" << record_.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied because setenv may invalidate the pointer that getenv returned.
        oldPath_ = path ? path : "";
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }

    // Looks up to 500 times at 10 ms, about five seconds. If no record appears the result is empty
    // and the caller's comparison fails.
    std::string WaitForRecord() const {
        for (int i = 0; i < 500 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    fs::path record_;
    std::string oldPath_;
};

TEST_F(FakeOpener, TheAddressIsOneArgumentAndNoShellReadsIt) {
    // The file that each command hidden in the address would create, whether a shell took it from
    // the semicolon, the $( ) or the backquotes. ${IFS} stands for a space that the shell would
    // put in by itself.
    const std::string pwned = (dir_ / "pwned").string();
    const std::string address =
        "https://delvorin.example/a;touch${IFS}" + pwned + "&b=$(touch${IFS}" + pwned + ")|`touch " + pwned + "`";
    platform::SystemShell().OpenWebAddress(address);
    EXPECT_EQ(WaitForRecord(), address + "\n");
    // Checked once the record is there, when the opener has already had the address.
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST(Shell, AMissingOpenerIsNotAnError) {
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", "/nonexistent-delvorin", 1);
    EXPECT_NO_THROW(platform::SystemShell().OpenWebAddress("https://delvorin.example/"));
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
