/*
 * Checks how delivery::IsTransientMailFailure sorts errors into those worth another attempt and
 * those that would only come back. Each table row pairs a factory for one exception with the
 * expected answer; a single parameterized test builds the exception, hands it over as a plain
 * std::exception and compares. The rows cover SMTP reply codes, login and TLS errors, socket
 * errors, time-outs, and file and conversion errors.
 */
#include "delivery/MailFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "base/Exception.h"
#include "platform/SocketError.h"
#include "smtp/IdSMTPException.h"
#include "transport/IdException.h"
#include "transport/IdTLSException.h"

namespace {

// A row holds a factory because the exceptions have different types while rows must be copyable.
// The shared_ptr to std::exception keeps the dynamic type, which is all the classifier has to go
// by.
struct FailureCase {
    const char* what;
    std::function<std::shared_ptr<std::exception>()> make;
    bool transient;
    // GoogleTest finds this by argument-dependent lookup and prints the case's text; without it a
    // failing row would show up as raw bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }
};

// Arguments are taken by value and captured by copy, so a row stays valid after the full
// expression that built it. Texts are passed as std::string for that reason; a bare literal such
// as "lines" is kept as a pointer, which is fine because literals live as long as the program.
template <class E, class... Args>
std::function<std::shared_ptr<std::exception>()> Make(Args... args) {
    return [=] { return std::make_shared<E>(args...); };
}

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, TransientOnlyWhenTheServerIsBusyOrAway) {
    const auto error = GetParam().make();
    EXPECT_EQ(delivery::IsTransientMailFailure(*error), GetParam().transient) << GetParam().what;
}

// For plain replies 421, 450 and 499 are transient while 354, 500 and 550 are not, which pins the
// upper edge between 499 and 500. Socket errors are split by number: 10061 is transient, 11001 is
// not. Tests are named by index, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    testing::Values(FailureCase{"421 closing", Make<EIdProtocolReplyError>(421, std::string("busy")), true},
                    FailureCase{"450 greylisted", Make<EIdProtocolReplyError>(450, std::string("later")), true},
                    FailureCase{"499", Make<EIdProtocolReplyError>(499, std::string("x")), true},
                    FailureCase{"500", Make<EIdProtocolReplyError>(500, std::string("x")), false},
                    FailureCase{"550 no such user", Make<EIdProtocolReplyError>(550, std::string("no")), false},
                    FailureCase{"no login mechanism of ours", Make<EIdSMTPNoLoginMechanism>(std::string("CRAM-MD5")), false},
                    FailureCase{"login would go unencrypted", Make<EIdSMTPLoginUnencrypted>(std::string("smtp.example.org")), false},
                    FailureCase{"354 unexpected", Make<EIdProtocolReplyError>(354, std::string("x")), false},
                    FailureCase{"connect timed out", Make<EIdConnectTimeout>(), true},
                    FailureCase{"refused", Make<EIdSocketError>(platform::SocketError(10061)), true},
                    FailureCase{"refused within the connect time",
                                Make<EIdConnectException>(std::string("Socket Error # 10061\r\nConnection refused.")), true},
                    FailureCase{"reset", Make<EIdSocketError>(platform::SocketError(10054)), true},
                    FailureCase{"sent to a closed connection", Make<EIdSocketError>(platform::SocketError(10058)), true},
                    FailureCase{"timed out", Make<EIdSocketError>(platform::SocketError(10060)), true},
                    FailureCase{"host not found", Make<EIdSocketError>(platform::SocketError(11001)), false},
                    FailureCase{"closed gracefully", Make<EIdConnClosedGracefully>(), true},
                    FailureCase{"read time-out", Make<EIdReadTimeout>(), true},
                    FailureCase{"reply that would not end in time", Make<EIdReplyTimeout>(500), true},
                    FailureCase{"server that stopped taking data", Make<EIdWriteTimeout>(500), true},
                    FailureCase{"reply of too many lines", Make<EIdReplyTooLong>(1000, "lines"), false},
                    FailureCase{"TLS stream cut off", Make<EIdTLSStreamCut>(std::string("mail.example.org")), true},
                    FailureCase{"certificate", Make<EIdTLSCertificateError>(std::string("mail.example.org"),
                                                                            platform::CertificateReport{}), false},
                    FailureCase{"STARTTLS not offered", Make<EIdTLSNotOffered>(std::string("mail.example.org")), false},
                    FailureCase{"TLS handshake", Make<EIdTLSHandshakeError>(std::string("mail.example.org"),
                                                                          platform::TlsFault::Alert,
                                                                          std::string("handshake failure")),
                                false},
                    FailureCase{"STARTTLS refused for now", Make<EIdTLSRefused>(std::string("mail.example.org"), 454,
                                                                               std::string("4.7.0 not now")),
                                true},
                    FailureCase{"file error", Make<base::EFOpenError>(std::string("Cannot open file \"\". x")), false},
                    FailureCase{"date error", Make<base::EConvertError>(std::string("'x' is not a valid date")), false},
                    FailureCase{"other", Make<std::runtime_error>(std::string("x")), false}));

}  // namespace
