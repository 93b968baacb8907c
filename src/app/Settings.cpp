// The six fields kept between runs, in the settings file beside the executable.
#include <exception>

#include "app/Unit1.h"
#include "delivery/MailServerSettings.h"
#include "platform/IniFile.h"

void TForm1::SaveSettings() {
    // A password that cannot be protected is left out rather than written in the clear; the other
    // fields are still kept, and the failure is raised once they are.
    std::string password;
    std::exception_ptr protectionFailure;
    if (services_.ProtectSecret) {
        try {
            password = services_.ProtectSecret(Edit9.Text());
        } catch (const std::exception&) {
            protectionFailure = std::current_exception();
        }
    }
    platform::TIniFile ini(SettingsPath());
    ini.WriteString("SMTP", "EmailSMTP", Edit3.Text());
    ini.WriteString("SMTP", "PassSMTP", password);
    ini.WriteString("SMTP", "LoginSMTP", Edit8.Text());
    ini.WriteString("Name", "Name_klient", Edit2.Text());
    ini.WriteString("Options", "Email", Edit4.Text());
    ini.WriteString("SMTP", "SMTPserver", Edit5.Text());
    SaveServerTrust();
    if (protectionFailure) std::rethrow_exception(protectionFailure);
}

void TForm1::SaveServerTrust() {
    platform::TIniFile ini(SettingsPath());
    // Written only when changed, so that a file of an older version stays as it was.
    if (Security != delivery::DefaultSecurity) ini.WriteString("SMTP", "Security", Security);
    if (!CertificateSHA256.empty()) ini.WriteString("SMTP", "CertificateSHA256", CertificateSHA256);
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
    Security = ini.ReadString("SMTP", "Security", delivery::DefaultSecurity);
    CertificateSHA256 = ini.ReadString("SMTP", "CertificateSHA256", "");
}
