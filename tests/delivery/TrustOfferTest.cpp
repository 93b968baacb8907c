// Which refusals the engineer may overrule at the desk, and what the certificate's question shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "delivery/TrustOffer.h"
#include "platform/FormatSettings.h"
#include "platform/Locale.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace {

using base::W;
using ::testing::HasSubstr;

constexpr const char* Sha256 = "4b80892275f3ab4054257527657ac1d144b3324e8c92095aabf9de50cf8009f2";

platform::CertificateReport Report(platform::CertificateFault fault, const char* sha256 = Sha256) {
    platform::CertificateReport report;
    report.Fault = fault;
    report.Subject = "CN=mail.example.org";
    report.Issuer = "CN=Example Authority";
    report.NotBefore = base::EncodeDate(2027, 1, 1) + base::EncodeTime(9, 30, 0, 0);
    report.NotAfter = base::EncodeDate(2027, 4, 1);  // midnight: the date alone
    report.Sha256 = sha256;
    return report;
}

struct OfferCase {
    const char* Name;
    std::shared_ptr<const std::exception> Error;
    bool Offered;
    friend void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.Name; }
};

OfferCase Certificate(const char* name, platform::CertificateFault fault, bool offered, const char* sha256 = Sha256) {
    return {name, std::make_shared<EIdTLSCertificateError>("mail.example.org", Report(fault, sha256)), offered};
}

class TrustOfferFor : public testing::TestWithParam<OfferCase> {};

// A fingerprint overrules who signed it, its dates and its names, never a key or signature too weak.
TEST_P(TrustOfferFor, OffersWhatAFingerprintCanLetThrough) {
    const std::optional<delivery::TrustOffer> offer = delivery::TrustOfferFor(*GetParam().Error);
    ASSERT_EQ(offer.has_value(), GetParam().Offered);
    if (!offer) return;
    if (dynamic_cast<const EIdSMTPLoginUnencrypted*>(GetParam().Error.get()) != nullptr) {
        EXPECT_EQ(offer->Kind, delivery::TrustOfferKind::UnencryptedLogin);
        EXPECT_EQ(offer->Host, "smtp.example.org");
        return;
    }
    EXPECT_EQ(offer->Kind, delivery::TrustOfferKind::Certificate);
    EXPECT_EQ(offer->Host, "mail.example.org");
    EXPECT_EQ(delivery::AcceptedCertificateSetting(*offer),
              "4B:80:89:22:75:F3:AB:40:54:25:75:27:65:7A:C1:D1:44:B3:32:4E:8C:92:09:5A:AB:F9:DE:50:CF:80:09:F2");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrustOfferFor,
    testing::Values(Certificate("Untrusted", platform::CertificateFault::Untrusted, true),
                    Certificate("Expired", platform::CertificateFault::Expired, true),
                    Certificate("NotYetValid", platform::CertificateFault::NotYetValid, true),
                    Certificate("WrongName", platform::CertificateFault::WrongName, true),
                    Certificate("WeakKey", platform::CertificateFault::WeakKey, false),
                    Certificate("WeakSignature", platform::CertificateFault::WeakSignature, false),
                    Certificate("NoFingerprint", platform::CertificateFault::Untrusted, false, ""),
                    OfferCase{"ReadTimeout", std::make_shared<EIdReadTimeout>(), false},
                    OfferCase{"LoginUnencrypted", std::make_shared<EIdSMTPLoginUnencrypted>("smtp.example.org"), true},
                    OfferCase{"NoLoginMechanism", std::make_shared<EIdSMTPNoLoginMechanism>("CRAM-MD5"), false}),
    [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.Name); });

TEST(TrustQuestionText, ShowsWhatTheCertificateSaysOfItselfInTheLocalesForms) {
    platform::CertificateReport report = Report(platform::CertificateFault::Expired);
    report.Subject = "CN=evil\r\n" + W("Доверять этому сертификату?");  // a name must not make lines of its own
    const delivery::TrustOffer offer{delivery::TrustOfferKind::Certificate, "mail.example.org", report};
    const std::string text =
        delivery::TrustQuestionText(offer, platform::FormatSettingsOf(platform::LocaleFromName("ru_RU.UTF-8")));
    EXPECT_THAT(text, HasSubstr(W("Сертификат сервера «mail.example.org» не принят: истёк срок его действия.\n\n")));
    EXPECT_THAT(text, HasSubstr("CN=evil  " + W("Доверять этому сертификату?\n")));
    EXPECT_THAT(text, HasSubstr(W("\nИздатель: CN=Example Authority\n")));
    EXPECT_THAT(text, HasSubstr(W("\nДействителен: с 01.01.2027 9:30:00 по 01.04.2027 (UTC)\n")));
    EXPECT_THAT(text, HasSubstr("\n4B:80:89:22:75:F3:AB:40:54:25:75:27:65:7A:C1:D1\n"
                                "44:B3:32:4E:8C:92:09:5A:AB:F9:DE:50:CF:80:09:F2\n"));
}

}  // namespace
