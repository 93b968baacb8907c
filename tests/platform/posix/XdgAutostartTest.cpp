#include "platform/posix/XdgAutostart.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "platform/SysError.h"
#include "platform/SystemText.h"
#include "support/ScratchDir.h"

namespace {

using platform::AutostartStore;
using platform::XdgAutostart;

class Autostart : public testing::Test {
protected:
    support::ScratchDir dir_;
    std::string machine_ = dir_.File("etc-xdg-autostart");
    std::string user_ = dir_.File("home/.config/autostart");  // not there yet
    void SetUp() override { std::filesystem::create_directory(machine_); }
    bool Exists(const std::string& folder) const { return std::filesystem::exists(folder + "/Delvorin.desktop"); }
};

TEST_F(Autostart, MachineWideEntryIsWrittenFoundAndRemoved) {
    XdgAutostart store({machine_, user_});
    EXPECT_FALSE(store.Has("Delvorin"));
    store.Write("Delvorin", "/opt/K Plus/Delvorin");
    EXPECT_TRUE(store.Has("Delvorin"));
    EXPECT_FALSE(Exists(user_));
    EXPECT_EQ(support::ReadFileBytes(machine_ + "/Delvorin.desktop"),
              "[Desktop Entry]\nType=Application\nName=Delvorin\nTryExec=/opt/K Plus/Delvorin\n"
              "Exec=\"/opt/K Plus/Delvorin\"\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(std::filesystem::status(machine_ + "/Delvorin.desktop").permissions(),
              std::filesystem::perms(0644));
    store.Remove("Delvorin");
    EXPECT_FALSE(store.Has("Delvorin"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(machine_), {}), 0) << "no temporary file left";
}

TEST_F(Autostart, ArgumentsFollowTheExecutableEachAsOneArgument) {
    XdgAutostart store({machine_, user_});
    AutostartStore& any = store;
    any.Write("Delvorin", "/usr/bin/Delvorin", {"/home/u/.wine/drive_c/K Plus $1"});
    EXPECT_EQ(support::ReadFileBytes(machine_ + "/Delvorin.desktop"),
              "[Desktop Entry]\nType=Application\nName=Delvorin\nTryExec=/usr/bin/Delvorin\n"
              "Exec=\"/usr/bin/Delvorin\" \"/home/u/.wine/drive_c/K Plus \\\\$1\"\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
}

// The program's paths are in its code page; a desktop entry is UTF-8, as the file system's names are.
TEST_F(Autostart, CyrillicPathsAreWrittenInUtf8) {
    platform::SetWorkingCodePage(1251);
    XdgAutostart store({machine_, user_});
    store.Write("Delvorin", base::W("/opt/Консультант/Delvorin"), {base::W("/home/u/К+")});
    EXPECT_EQ(support::ReadFileBytes(machine_ + "/Delvorin.desktop"),
              "[Desktop Entry]\nType=Application\nName=Delvorin\nTryExec=/opt/Консультант/Delvorin\n"
              "Exec=\"/opt/Консультант/Delvorin\" \"/home/u/К+\"\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
}

TEST_F(Autostart, WithoutMachineWideRightTheUsersFolderTakesIt) {
    const std::string notAFolder = dir_.Write("not-a-folder", "x");  // stands for a folder we may not write
    XdgAutostart store({notAFolder, user_});
    store.Write("Delvorin", "/opt/k/Delvorin");
    EXPECT_TRUE(Exists(user_));
    EXPECT_TRUE(store.Has("Delvorin"));
    store.Remove("Delvorin");
    EXPECT_FALSE(Exists(user_));
}

TEST_F(Autostart, RemoveClearsBothPlacesAndMissingIsNoError) {
    std::filesystem::create_directories(user_);
    XdgAutostart({machine_, ""}).Write("Delvorin", "/a");
    XdgAutostart({dir_.File("none"), user_}).Write("Delvorin", "/b");
    XdgAutostart store({machine_, user_});
    store.Remove("Delvorin");
    EXPECT_FALSE(Exists(machine_));
    EXPECT_FALSE(Exists(user_));
    EXPECT_NO_THROW(store.Remove("Delvorin"));
}

TEST_F(Autostart, NeitherPlaceWritableRaisesWithEachPlacesReason) {
    const std::string none = dir_.File("none"), underAFile = dir_.Write("file", "x") + "/autostart";
    XdgAutostart store({none, underAFile});
    try {
        store.Write("Delvorin", "/a");
        ADD_FAILURE() << "no error";
    } catch (const base::Exception& e) {
        EXPECT_EQ(e.Message(), "The autostart entry Delvorin cannot be written: " + none + ": " +
                                   platform::ErrnoError(ENOENT).Text + "; " + underAFile + ": " +
                                   platform::ErrnoError(ENOTDIR).Text);
    }
    EXPECT_FALSE(store.Has("Delvorin"));
}

struct ExecCase {
    std::string path;
    std::string exec;
};
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.path; }

class ExecQuoting : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecQuoting, PathIsOneQuotedArgument) { EXPECT_EQ(platform::DesktopExecArgument(GetParam().path), GetParam().exec); }

INSTANTIATE_TEST_SUITE_P(Paths, ExecQuoting,
                         testing::Values(ExecCase{"/opt/k/Delvorin", R"("/opt/k/Delvorin")"},
                                         ExecCase{"/opt/K Plus/Delvorin", R"("/opt/K Plus/Delvorin")"},
                                         ExecCase{"/opt/$HOME/a`b`", R"("/opt/\\$HOME/a\\`b\\`")"},
                                         ExecCase{"/opt/say \"hi\"", R"("/opt/say \\"hi\\"")"},
                                         ExecCase{"/opt/back\\slash", R"("/opt/back\\\\slash")"},
                                         ExecCase{"/opt/100%/x", R"("/opt/100%%/x")"},
                                         ExecCase{"/opt/new\nline", R"("/opt/new\nline")"}));

// What a desktop reads back, by the desktop entry rules: a string value's escapes, then for Exec
// the %% and the quoted argument's backslashes.
std::string KeyOf(const std::string& entry, const std::string& key) {
    const std::size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return "(no " + key + ")";
    const std::size_t from = at + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}
std::string UnescapedString(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}
std::string ExecProgram(const std::string& exec) {
    std::string command;
    const std::string value = UnescapedString(exec);
    for (std::size_t i = 0; i < value.size(); ++i) {
        command += value[i];
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
    }
    if (command.empty() || command[0] != '"') return "(unquoted) " + command;
    std::string program;
    for (std::size_t i = 1; i < command.size() && command[i] != '"'; ++i) {
        if (command[i] == '\\' && i + 1 < command.size()) ++i;
        program += command[i];
    }
    return program;
}

class TryExec : public testing::TestWithParam<std::string> {};

// A desktop skips the entry once TryExec's file is gone, so it must name the very program Exec starts.
TEST_P(TryExec, NamesTheProgramThatExecStarts) {
    const std::string entry = XdgAutostart::DesktopEntry("Delvorin", GetParam(), {"/home/u/K Plus"});
    EXPECT_EQ(UnescapedString(KeyOf(entry, "TryExec")), GetParam());
    EXPECT_EQ(ExecProgram(KeyOf(entry, "Exec")), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Paths, TryExec,
                         testing::Values("/usr/bin/Delvorin", "/opt/K Plus/Delvorin", "/opt/$HOME/a`b`\"q\"",
                                         "/opt/back\\slash", "/opt/100%/x", "/opt/new\nline\tand\rreturn",
                                         "/opt/Консультант/Delvorin"));

TEST(AutostartFolders, UserFolderFollowsTheXdgRules) {
    EXPECT_EQ(platform::AutostartFoldersFor("/cfg", "/home/u").User, "/cfg/autostart");
    EXPECT_EQ(platform::AutostartFoldersFor("relative/cfg", "/home/u").User, "/home/u/.config/autostart");
    EXPECT_EQ(platform::AutostartFoldersFor("", "/home/u").User, "/home/u/.config/autostart");
    EXPECT_EQ(platform::AutostartFoldersFor(nullptr, "/home/u").MachineWide, "/etc/xdg/autostart");
}

}  // namespace
