/*
 * Checks the round trip of sealed secrets: what ProtectSecret returns is recognised by
 * IsProtectedSecret and opened by OpenSecret, which reports a state beside the text. RevealSecret
 * gives the text alone, empty when the value does not open. A value that was never sealed passes
 * through unchanged, while a damaged or foreign one must be told apart from it.
 */
#include "platform/SecretProtection.h"
#include "platform/win32/SecretIdentity.h"

#include <gtest/gtest.h>

#include "base/CodePage1251.h"

namespace {

using platform::SecretState;

TEST(DataProtection, ASealedSecretOpensAndIsNotInTheClear) {
    const std::string secret = base::W("пароль s3cret");
    const std::string stored = platform::ProtectSecret(secret);
    EXPECT_TRUE(platform::IsProtectedSecret(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    const platform::OpenedSecret opened = platform::OpenSecret(stored);
    EXPECT_EQ(opened.State, SecretState::Opened);
    EXPECT_EQ(opened.Text, secret);
    EXPECT_NE(platform::ProtectSecret(secret), stored) << "each sealing is fresh";
    EXPECT_EQ(platform::OpenSecret(platform::ProtectSecret("")).Text, "");
}

TEST(DataProtection, APlainValueIsItselfAndADamagedOneOpensToNothing) {
    EXPECT_EQ(platform::OpenSecret("plain pw").State, SecretState::Plain);
    EXPECT_EQ(platform::RevealSecret("plain pw"), "plain pw");

    const std::string stored = platform::ProtectSecret("s3cret");
    std::string flipped = stored;
    // The tenth character from the end changes for certain: '0' becomes '1', anything else becomes
    // '0'.
    char& digit = flipped[flipped.size() - 10];
    digit = digit == '0' ? '1' : '0';
    const std::string prefix = stored.substr(0, stored.find(':') + 1);
    // Each damaged value keeps the prefix up to the colon, so it must come out as NotOpenable and
    // not as Plain.
    for (const std::string& damaged : {flipped, stored.substr(0, stored.size() - 2), prefix, prefix + "zz", prefix + "abc"}) {
        EXPECT_EQ(platform::OpenSecret(damaged).State, SecretState::NotOpenable) << damaged;
        EXPECT_EQ(platform::RevealSecret(damaged), "") << damaged;
    }
}

// Under Wine the system's protection binds to nothing (a value sealed in one prefix opens in any
// other), so the other machine is another protection identity.
TEST(DataProtection, ASecretSealedUnderAnotherIdentityDoesNotOpen) {
    const std::string stored = platform::ProtectSecretAs("another machine", "s3cret");
    EXPECT_TRUE(platform::IsProtectedSecret(stored));
    EXPECT_EQ(platform::OpenSecret(stored).State, SecretState::NotOpenable);
    EXPECT_EQ(platform::RevealSecret(stored), "");
    // A third identity fails too; only the sealing one opens the value.
    EXPECT_EQ(platform::OpenSecretAs("yet another", stored).State, SecretState::NotOpenable);
    const platform::OpenedSecret there = platform::OpenSecretAs("another machine", stored);
    EXPECT_EQ(there.State, SecretState::Opened);
    EXPECT_EQ(there.Text, "s3cret");
}

}  // namespace
