#pragma once
// The about window: the program's name and version, and a link to its web page.
#include <string>

#include "app/StaticControls.h"
#include "platform/Shell.h"

class TAboutBox {
public:
    // Colours as 0xRRGGBB.
    static constexpr unsigned kSkyBlue = 0xA6CAF0;
    static constexpr unsigned kMoneyGreen = 0xC0DCC0;

    struct TPanel {
        std::string Hint;
        unsigned Color = kMoneyGreen;
        bool Lowered = true;
        bool HandCursor = true;
    };
    struct TPicture {
        int Width = 90;
        int Height = 90;
    };
    struct TDialogButton {
        std::string Caption;
        bool Default = true;  // Enter presses it
    };

    explicit TAboutBox(platform::Shell& shell = platform::SystemShell());

    // Texts are bytes of the Windows Cyrillic code page.
    std::string Caption;
    unsigned Color = kSkyBlue;
    bool ShowHint = true;
    TPanel Panel1;
    TPicture ProgramIcon;
    TLabel ProductName;
    TLabel Version;
    TDialogButton OKButton;

    // The program's web page; empty leaves the link inert.
    std::string WebAddress;
    // Where the settings file keeps it: [About] WebPage=https://...
    static constexpr const char* kWebPageSection = "About";
    static constexpr const char* kWebPageKey = "WebPage";
    // WebAddress from the settings file; a missing file or key leaves it empty.
    void LoadWebAddress(const std::string& settingsPath);

    // Opens WebAddress when it is an http or https address; anything else is ignored.
    void Panel1Click();

    // True for "http://" or "https://" with a host, and no blank or control byte anywhere:
    // the desktop's opener would otherwise run files or other schemes on the user's behalf.
    static bool IsWebAddress(const std::string& address);

private:
    platform::Shell& shell_;
};
