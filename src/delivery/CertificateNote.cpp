#include "delivery/CertificateNote.h"

#include "base/CodePage1251.h"
#include "delivery/FailureReason.h"

namespace delivery {

using base::W;

std::string UnverifiedCertificateNote(const std::string& host, const platform::CertificateReport& report) {
    std::string note = W("Сертификат сервера «") + host + W("» не проверен: ") + CertificateFaultPhrase(report) +
                       W("; письмо ушло по шифрованному соединению без проверки подлинности сервера");
    if (report.Sha256.empty()) return note;
    return note + W(", отпечаток SHA-256 ") + platform::FingerprintText(report.Sha256);
}

}  // namespace delivery
