/*
 * Builds the about window's texts and guards its link: LoadWebAddress stores the setting
 * unchecked, and Panel1Click trims and tests it before the shell gets it.
 */
#include "app/About.h"

#include "base/CodePage1251.h"
#include "base/TextUtil.h"
#include "platform/IniFile.h"

TAboutBox::TAboutBox(platform::Shell& shell)
    : Caption(base::W("О программе")),
      Panel1{base::W("Посетить сайт программы")},
      ProductName{base::W("      Delvorin\n для отправки файла USR")},
      Version{base::W("Версия:  1.3.5")},
      OKButton{base::W("ОК")},
      shell_(shell) {}

bool TAboutBox::IsWebAddress(const std::string& address) {
    std::string rest;
    if (base::StartsText("https://", address))
        rest = address.substr(8);
    else if (base::StartsText("http://", address))
        rest = address.substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    for (const char c : address) {
        // Unsigned, because where char is signed a Cyrillic byte such as 0xCF would be negative
        // and count as a blank.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

void TAboutBox::LoadWebAddress(const std::string& settingsPath) {
    WebAddress = platform::TIniFile(settingsPath).ReadString(kWebPageSection, kWebPageKey, "");
}

void TAboutBox::Panel1Click() {
    const std::string address = base::Trim(WebAddress);
    if (IsWebAddress(address)) shell_.OpenWebAddress(address);
}
