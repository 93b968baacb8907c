#pragma once
// The main window's fields as a delivery attempt reads and writes them, without the window.
#include <string>

#include "base/CodePage1251.h"
#include "delivery/DeliveryAttempt.h"
#include "delivery/ReportMemoFake.h"

namespace deliverytest {

class Record final : public delivery::AttemptRecord {
public:
    // Hands out the same memo by reference, so changes to the letter stay visible to the test.
    delivery::ReportMemo& Letter() override { return memo; }
    std::string JobDate() const override { return "21.06.2010"; }
    std::string ClientName() const override { return client; }
    std::string Sender() const override { return "sender@example.org"; }
    std::string Recipient() const override { return "engineer@example.org"; }
    std::string Server() const override { return server; }
    std::string Subject() const override { return subject; }
    void SetSubject(std::string text) override { subject = std::move(text); }
    std::string AttachText() const override { return attach; }
    void SetAttachText(std::string text) override { attach = std::move(text); }
    std::string Login() const override { return login; }
    std::string Password() const override { return password; }
    std::string Security() const override { return security; }
    std::string CertificateSHA256() const override { return certificate; }

    Memo memo;
    std::string server = "mail.example.org", security = "auto", certificate;
    std::string client = base::W("Иванов_21.06.2010");
    // The subject and attach texts are placeholders that show whether an attempt replaced them.
    // With login empty the mail is expected to go without a login.
    std::string subject = base::W("тема"), attach = base::W("путь аттача"), login, password = "pw";
};

}  // namespace deliverytest
