#include "platform/posix/XdgAutostart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/CodePage1251.h"
#include "base/Exception.h"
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
              "[Desktop Entry]\nType=Application\nName=Delvorin\nExec=\"/opt/K Plus/Delvorin\"\n"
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
              "[Desktop Entry]\nType=Application\nName=Delvorin\n"
              "Exec=\"/usr/bin/Delvorin\" \"/home/u/.wine/drive_c/K Plus \\\\$1\"\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
}

// The program's paths are in its code page; a desktop entry is UTF-8, as the file system's names are.
TEST_F(Autostart, CyrillicPathsAreWrittenInUtf8) {
    platform::SetWorkingCodePage(1251);
    XdgAutostart store({machine_, user_});
    store.Write("Delvorin", base::W("/opt/Консультант/Delvorin"), {base::W("/home/u/К+")});
    EXPECT_EQ(support::ReadFileBytes(machine_ + "/Delvorin.desktop"),
              "[Desktop Entry]\nType=Application\nName=Delvorin\n"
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

TEST_F(Autostart, NeitherPlaceWritableRaises) {
    XdgAutostart store({dir_.File("none"), dir_.Write("file", "x") + "/autostart"});
    EXPECT_THROW(store.Write("Delvorin", "/a"), base::Exception);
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

TEST(AutostartFolders, UserFolderFollowsTheXdgRules) {
    EXPECT_EQ(platform::AutostartFoldersFor("/cfg", "/home/u").User, "/cfg/autostart");
    EXPECT_EQ(platform::AutostartFoldersFor("relative/cfg", "/home/u").User, "/home/u/.config/autostart");
    EXPECT_EQ(platform::AutostartFoldersFor("", "/home/u").User, "/home/u/.config/autostart");
    EXPECT_EQ(platform::AutostartFoldersFor(nullptr, "/home/u").MachineWide, "/etc/xdg/autostart");
}

}  // namespace
