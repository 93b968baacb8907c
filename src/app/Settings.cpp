// The six fields kept between runs, in the settings file beside the executable.
#include <exception>
#include <utility>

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
    // Written only when changed, so that a file of an older version stays as it was.
    if (Security != delivery::DefaultSecurity) ini.WriteString("SMTP", "Security", Security);
    if (!CertificateSHA256.empty()) ini.WriteString("SMTP", "CertificateSHA256", CertificateSHA256);
    if (protectionFailure) std::rethrow_exception(protectionFailure);
}

void TForm1::LoadSettings() {
    const platform::TIniFile ini(SettingsPath());
    // Older versions saved the hints as values: "логин" and "пароль" are no login.
    Edit4.SetText(Edit4.ValueOf(ini.ReadString("Options", "Email", Edit4.Text())));
    Edit2.SetText(Edit2.ValueOf(ini.ReadString("Name", "Name_klient", Edit2.Text())));
    Edit5.SetText(Edit5.ValueOf(ini.ReadString("SMTP", "SMTPserver", Edit5.Text())));
    const std::string stored = ini.ReadString("SMTP", "PassSMTP", Edit9.Text());
    Edit9.SetText(Edit9.ValueOf(services_.RevealSecret ? services_.RevealSecret(stored) : stored));
    Edit8.SetText(Edit8.ValueOf(ini.ReadString("SMTP", "LoginSMTP", Edit8.Text())));
    Edit3.SetText(Edit3.ValueOf(ini.ReadString("SMTP", "EmailSMTP", Edit3.Text())));
    Security = ini.ReadString("SMTP", "Security", delivery::DefaultSecurity);
    CertificateSHA256 = ini.ReadString("SMTP", "CertificateSHA256", "");
}

namespace {

constexpr const char* kJobSection = "Job";
constexpr const char* kLetterKey = "Letter";

// One value for all lines: "\n" between them, "\\" for a backslash; quoted, so that blanks at the
// ends stay.
std::string LetterValue(const base::TStringList& lines) {
    std::string value = "\"";
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) value += "\\n";
        for (const char c : lines[i]) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return value + "\"";
}

base::TStringList LetterLines(const std::string& value) {
    base::TStringList lines;
    if (value.empty()) return lines;
    std::string line;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            if (next == 'n') {
                lines.Add(std::exchange(line, std::string()));
                continue;
            }
            line += next;
        } else {
            line += value[i];
        }
    }
    lines.Add(line);
    return lines;
}

}  // namespace

void TForm1::SaveJobLetter() {
    if (JobLetter.Empty()) return;
    platform::TIniFile(SettingsPath()).WriteString(kJobSection, kLetterKey, LetterValue(JobLetter));
}

void TForm1::LoadJobLetter() {
    platform::TIniFile ini(SettingsPath());
    JobLetter = LetterLines(ini.ReadString(kJobSection, kLetterKey, ""));
    if (JobLetter.Empty()) return;
    ini.WriteString(kJobSection, kLetterKey, "");
    Memo1.SetText(JobLetter.Text());
}
