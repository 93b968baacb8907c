// "Проверить" meets a refusal of trust, and the window asks the engineer in a box of its own; a
// yes keeps the answer in Delvorin.INI and sends the letter again. The server's refusal is given
// by the sender of the test letter: the model's tests meet it on a real server.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "Win32TestSupport.h"
#include "base/DateTime.h"
#include "delivery/TestLetter.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdTLSException.h"
#include "view/win32/DesktopProgram.h"
#include "view/win32/WideText.h"

namespace {

using win32view::MainWindow;

// The bare lower-case form of the fingerprint. The certificate row of the table expects the same
// bytes in upper case with colons, so 4b8089 here is 4B:80:89 there; change both together.
constexpr const char* Sha256 = "4b80892275f3ab4054257527657ac1d144b3324e8c92095aabf9de50cf8009f2";

// Subject and issuer are equal, as in a self-signed certificate, and the fault is Untrusted. The
// result is dereferenced unchecked, so this error must be one that TrustOfferFor turns into an
// offer.
delivery::TrustOffer CertificateOffer() {
    platform::CertificateReport report;
    report.Fault = platform::CertificateFault::Untrusted;
    report.Subject = "CN=mail.example.org";
    report.Issuer = "CN=mail.example.org";
    report.NotBefore = base::EncodeDate(2027, 1, 1) + base::EncodeTime(9, 30, 0, 0);
    report.NotAfter = base::EncodeDate(2027, 4, 1) + base::EncodeTime(9, 30, 0, 0);
    report.Sha256 = Sha256;
    return *delivery::TrustOfferFor(EIdTLSCertificateError("mail.example.org", report));
}

delivery::TrustOffer UnencryptedLoginOffer() {
    return *delivery::TrustOfferFor(EIdSMTPLoginUnencrypted("mail.example.org"));
}

// One row per kind of refusal. The offer is a function pointer, so it is built inside the running
// test and not while the table is being registered.
struct TrustCase {
    const char* Name;
    delivery::TrustOffer (*offer)();
    const wchar_t* question;  // how the question ends
    const char* written;      // the line a yes leaves in [SMTP]
    const char* screenshot;
};

// The first letter meets the refusal, a second one goes; each records the settings it went with.
class TrustingSender {
public:
    // Send and Mails take the same lock, so they may be called from different threads. Mails hands
    // out a copy, which the caller can read after the lock is released.
    explicit TrustingSender(delivery::TrustOffer offer) : offer_(std::move(offer)) {}
    delivery::TestLetterResult Send(const delivery::UsrMail& mail) {
        const std::lock_guard<std::mutex> lock(mutex_);
        mails_.push_back(mail);
        delivery::TestLetterResult result;
        // The letter has already been recorded, so a size of 1 means this is the first one. Every
        // later letter takes the other branch and carries no offer.
        if (mails_.size() == 1) {
            result.Reason = "refused";
            result.Offer = offer_;
        } else {
            result.Sent = true;
            result.Reply = "250 OK";
        }
        return result;
    }
    std::vector<delivery::UsrMail> Mails() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return mails_;
    }

private:
    delivery::TrustOffer offer_;
    std::mutex mutex_;
    std::vector<delivery::UsrMail> mails_;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrustCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.Name; }

}  // namespace

class TrustQuestion : public testing::TestWithParam<TrustCase> {};

INSTANTIATE_TEST_SUITE_P(
    Table, TrustQuestion,
    testing::Values(
        TrustCase{"certificate", CertificateOffer, L"\n\nДоверять этому сертификату?",
         "CertificateSHA256=4B:80:89:22:75:F3:AB:40:54:25:75:27:65:7A:C1:D1:44:B3:32:4E:8C:92:09:5A:AB:F9:DE:50:CF:80:"
         "09:F2\r\n",
         "trust-certificate-question.png"},
        TrustCase{"unencrypted login", UnencryptedLoginOffer, L"\n\nОтправить пароль без шифрования?",
         "Security=none\r\n", "trust-login-question.png"}));

TEST_P(TrustQuestion, TheWindowAsksAndAYesIsKeptAndSendsAgain) {
    const TrustCase& c = GetParam();
    win32test::ScratchFolder folder;
    // Shared, because the callback in the options keeps its own reference while the test still
    // reads the recorded letters at the end.
    auto sender = std::make_shared<TrustingSender>(c.offer());
    win32view::DesktopOptions options;
    options.ExeName = folder.File("Delvorin.exe");
    options.Services = TForm1Services{};
    options.Services.Clock = &platform::SystemClock();
    options.Services.Locale = platform::LocaleFromName("ru_RU.UTF-8");
    options.Services.SendTestLetter = [sender](const delivery::UsrMail& mail) { return sender->Send(mail); };
    auto program = std::make_unique<win32view::DesktopProgram>(std::move(options));
    program->Show();
    ASSERT_TRUE(win32test::PumpUntil([&] { return IsWindowVisible(program->Main().Handle()) != FALSE; }));
    TForm1& form = program->Form();
    form.Edit2.SetText("Test");
    form.Edit3.SetText("sender@example.org");
    form.Edit4.SetText("engineer@example.org");
    form.Edit5.SetText("mail.example.org");
    form.Edit8.SetText("engineer");
    form.Edit9.SetText("s3cret");

    // Set up before the click, so that it is already there when the question opens.
    win32test::BoxAnswerer answerer(c.screenshot, IDYES);
    SendMessageW(program->Main().Item(MainWindow::kButton3), BM_CLICK, 0, 0);
    // Two boxes are expected: the question, then the result of the second letter.
    ASSERT_TRUE(win32test::PumpUntil([&] { return answerer.Seen().size() == 2; }, 10000));
    const win32test::SeenBox& question = answerer.Seen()[0];
    EXPECT_TRUE(question.icon);
    EXPECT_TRUE(question.ownerDisabled);
    const std::wstring ending = c.question;
    // Guards the subtraction below: with a text shorter than the ending, the unsigned difference
    // would wrap and substr would throw.
    ASSERT_GE(question.text.size(), ending.size());
    EXPECT_EQ(question.text.substr(question.text.size() - ending.size()), ending)
        << win32view::FromWide(question.text);
    EXPECT_EQ(answerer.Seen()[1].text.rfind(L"Тестовое письмо отправлено.", 0), 0u)
        << win32view::FromWide(answerer.Seen()[1].text);

    // Header and line are searched for as one string, so the kept answer must be the first entry
    // under [SMTP].
    EXPECT_NE(win32test::ReadFile(folder.File("Delvorin.INI")).find(std::string("[SMTP]\r\n") + c.written),
              std::string::npos)
        << win32test::ReadFile(folder.File("Delvorin.INI"));
    const std::vector<delivery::UsrMail> mails = sender->Mails();
    ASSERT_EQ(mails.size(), 2u);
    // Both settings are joined into one string, so the same two checks serve either row: the
    // second letter went with what the form now holds, and at least one of the two settings
    // differs from the first letter's.
    EXPECT_EQ(mails[1].CertificateSHA256 + "|" + mails[1].Security, form.CertificateSHA256 + "|" + form.Security);
    EXPECT_NE(mails[1].CertificateSHA256 + "|" + mails[1].Security, mails[0].CertificateSHA256 + "|" + mails[0].Security);
}
