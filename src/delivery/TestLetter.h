#pragma once
// The test letter: a short mail sent at once with the window's settings, so that the engineer sees
// at the client's desk whether the real one will get through.
#include <optional>
#include <string>

#include "delivery/MailJob.h"
#include "delivery/TrustOffer.h"
#include "delivery/UsrMail.h"

namespace delivery {

// The settings as they stand; Lines, Subject and the attachment are the test letter's own.
UsrMail TestLetterMail(UsrMail settings);

struct TestLetterResult {
    bool Sent = false;
    std::string Reply;   // the server's reply to the end of the data, when sent
    std::string Note;    // the note on a relay's certificate that did not pass (UnverifiedCertificateNote)
    std::string Reason;  // why it failed, in the user's words (FailureReason), when not sent
    // What the engineer may allow so that it goes, when the refusal was one of trust.
    std::optional<TrustOffer> Offer;
};

// The user waits for the outcome, so no wait of the test letter lasts longer than this; the job's
// own limits stay.
constexpr int TestLetterWaitLimitMs = 30000;
// The seams SendTestLetter(mail) uses: every wait (a reply, a write, the TLS handshake) bounded by
// TestLetterWaitLimitMs.
MailJobSeams TestLetterSeams();

// One SMTP session, no reachability check first. Never raises: a failure comes back as its reason.
TestLetterResult SendTestLetter(const UsrMail& mail);
TestLetterResult SendTestLetter(const UsrMail& mail, const MailJobSeams& seams);

// The text of the outcome box.
std::string TestLetterOutcomeText(const TestLetterResult& result);

}  // namespace delivery
