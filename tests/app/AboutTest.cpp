/*
 * Each case gives an about box a web address, clicks its panel and compares what reached a
 * recording shell with what should have. The address is set directly or read from a settings file
 * first. The shell stands between the box and the desktop, so a click here starts no browser, and
 * an empty list means that the click was refused.
 */
#include "app/About.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace {

class RecordingShell final : public platform::Shell {
public:
    // Keeps the address byte for byte, so a change of case or a leftover blank shows up in the
    // comparison.
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

TEST(AboutBox, PanelClickOpensOnlyWebAddresses) {
    struct Case {
        const char* setting;
        const char* opened;  // nullptr: nothing is opened
    };
    const Case cases[] = {
        {"https://delvorin.example/", "https://delvorin.example/"},
        {"http://delvorin.example", "http://delvorin.example"},
        {"HTTPS://Delvorin.Example/Page?x=1&y=2", "HTTPS://Delvorin.Example/Page?x=1&y=2"},
        {"  https://delvorin.example/\r\n", "https://delvorin.example/"},
        {"", nullptr},
        {"   ", nullptr},
        {"delvorin.example", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://delvorin.example/", nullptr},
        {"-https://delvorin.example/", nullptr},
        {"https://", nullptr},
        {"https:///etc/passwd", nullptr},
        {"https://delvorin.example/a b", nullptr},
        {"https://delvorin.example/\nfile:///etc/passwd", nullptr},
    };
    for (const Case& c : cases) {
        RecordingShell shell;
        TAboutBox about(shell);
        about.WebAddress = c.setting;
        about.Panel1Click();
        if (c.opened == nullptr) {
            EXPECT_TRUE(shell.opened.empty()) << c.setting;
        } else {
            EXPECT_EQ(shell.opened, std::vector<std::string>{c.opened}) << c.setting;
        }
    }
}

TEST(AboutBox, EachClickOpensThePageAgain) {
    RecordingShell shell;
    TAboutBox about(shell);
    about.WebAddress = "https://delvorin.example/";
    about.Panel1Click();
    about.Panel1Click();
    EXPECT_EQ(shell.opened.size(), 2u);
}

TEST(AboutBox, TheWebPageComesFromTheSettingsFile) {
    const support::ScratchDir dir;
    const std::string ini = dir.File("Delvorin.INI");
    RecordingShell shell;
    TAboutBox about(shell);
    // A missing file leaves the address empty and throws nothing.
    about.LoadWebAddress(ini);  // no file yet
    EXPECT_EQ(about.WebAddress, "");
    dir.Write("Delvorin.INI", "[SMTP]\r\nSMTPserver=smtp.example.com\r\n[about]\r\n webpage = https://delvorin.example/ \r\n");
    about.LoadWebAddress(ini);
    about.Panel1Click();
    EXPECT_EQ(shell.opened, std::vector<std::string>{"https://delvorin.example/"});
}

}  // namespace
