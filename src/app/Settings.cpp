// The six fields kept between runs, in the settings file beside the executable.
#include "app/Unit1.h"
#include "platform/IniFile.h"

void TForm1::SaveSettings() {
    platform::TIniFile ini(SettingsPath());
    ini.WriteString("SMTP", "EmailSMTP", Edit3.Text());
    // Without a protection the password is left out rather than written in the clear.
    ini.WriteString("SMTP", "PassSMTP", services_.ProtectSecret ? services_.ProtectSecret(Edit9.Text()) : std::string());
    ini.WriteString("SMTP", "LoginSMTP", Edit8.Text());
    ini.WriteString("Name", "Name_klient", Edit2.Text());
    ini.WriteString("Options", "Email", Edit4.Text());
    ini.WriteString("SMTP", "SMTPserver", Edit5.Text());
}

void TForm1::LoadSettings() {
    const platform::TIniFile ini(SettingsPath());
    Edit4.SetText(ini.ReadString("Options", "Email", Edit4.Text()));
    Edit2.SetText(ini.ReadString("Name", "Name_klient", Edit2.Text()));
    Edit5.SetText(ini.ReadString("SMTP", "SMTPserver", Edit5.Text()));
    const std::string stored = ini.ReadString("SMTP", "PassSMTP", Edit9.Text());
    Edit9.SetText(services_.RevealSecret ? services_.RevealSecret(stored) : stored);
    Edit8.SetText(ini.ReadString("SMTP", "LoginSMTP", Edit8.Text()));
    Edit3.SetText(ini.ReadString("SMTP", "EmailSMTP", Edit3.Text()));
}
