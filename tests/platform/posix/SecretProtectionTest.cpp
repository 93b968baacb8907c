/*
 * Protects passwords under a machine's identity and opens them again. Fixed identities are passed
 * in, so that another machine, or one without an id, can be played on the same host. OpenSecret
 * tells three outcomes apart: opened, plain because the value was not protected, and not openable.
 * RevealSecret gives just the text, which is empty on failure, so the tests check the state
 * wherever an empty text could mean two things.
 */
#include "platform/posix/MachineSecret.h"

#include <gtest/gtest.h>

#include "base/CodePage1251.h"
#include "base/Exception.h"

namespace {

using platform::SecretState;

// Gives back the id it was made with; nullopt plays a machine whose id cannot be had.
class FixedIdentity final : public platform::MachineIdentity {
public:
    explicit FixedIdentity(std::optional<std::string> id) : id_(std::move(id)) {}
    std::optional<std::string> MachineId() const override { return id_; }

private:
    std::optional<std::string> id_;
};

const FixedIdentity ThisMachine{"4c2a9b1e8f3d47a6b5c0d9e8f7a6b5c4"};
const FixedIdentity OtherMachine{"0f1e2d3c4b5a69788796a5b4c3d2e1f0"};
const FixedIdentity NoIdentity{std::nullopt};

TEST(SecretProtection, ProtectedTextOpensOnTheSameMachineOnly) {
    // Cyrillic letters, and with them the characters that have a meaning in a settings file, such
    // as the equals sign, semicolon and quotes.
    const std::string password = base::W("пароль") + " p@ss=word;\"'";
    const std::string stored = platform::ProtectSecret(password, ThisMachine);

    EXPECT_TRUE(platform::IsProtectedSecret(stored));
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos) << "fits on one line of the settings file";
    // Two stored values of one password differ, so passwords can be compared after opening but not
    // in their stored form.
    EXPECT_NE(platform::ProtectSecret(password, ThisMachine), stored) << "each protection is fresh";

    const platform::OpenedSecret opened = platform::OpenSecret(stored, ThisMachine);
    EXPECT_EQ(opened.State, SecretState::Opened);
    EXPECT_EQ(opened.Text, password);

    const platform::OpenedSecret elsewhere = platform::OpenSecret(stored, OtherMachine);
    EXPECT_EQ(elsewhere.State, SecretState::NotOpenable);
    EXPECT_EQ(elsewhere.Text, "");
    EXPECT_EQ(platform::RevealSecret(stored, NoIdentity), "");
}

TEST(SecretProtection, EmptyPasswordRoundTrips) {
    const std::string stored = platform::ProtectSecret("", ThisMachine);
    // The state has to be checked: RevealSecret gives an empty text for a value it cannot open as
    // well.
    EXPECT_EQ(platform::OpenSecret(stored, ThisMachine).State, SecretState::Opened);
    EXPECT_EQ(platform::RevealSecret(stored, ThisMachine), "");
}

// A value without the prefix is handed back unchanged, with a state of its own so that callers can
// tell it was not protected.
TEST(SecretProtection, PlainValueIsThePasswordItself) {
    const platform::OpenedSecret plain = platform::OpenSecret("secret", ThisMachine);
    EXPECT_EQ(plain.State, SecretState::Plain);
    EXPECT_EQ(plain.Text, "secret");
    EXPECT_EQ(platform::RevealSecret("", ThisMachine), "");
}

TEST(SecretProtection, DamagedValuesDoNotOpen) {
    const std::string stored = platform::ProtectSecret("password", ThisMachine);
    std::string flipped = stored;
    // A reference into flipped, so the change below leaves stored whole for the cut copy.
    char& c = flipped[platform::ProtectedSecretPrefix.size() + 20];
    // Picks a letter sure to differ from the one there: A becomes B and anything else becomes A.
    // The value still looks well formed, so it is the content that must be found damaged.
    c = c == 'A' ? 'B' : 'A';
    const std::string prefix(platform::ProtectedSecretPrefix);
    // Besides the changed letter: the last four characters cut off, nothing after the prefix, text
    // that cannot be decoded, and text too short to be a protected value.
    for (const std::string& damaged : {flipped, stored.substr(0, stored.size() - 4), prefix, prefix + "not base64!",
                                       prefix + "AAAA"}) {
        EXPECT_EQ(platform::OpenSecret(damaged, ThisMachine).State, SecretState::NotOpenable) << damaged;
        EXPECT_EQ(platform::RevealSecret(damaged, ThisMachine), "") << damaged;
    }
}

// The missing id has to surface as an exception, as a plain value returned in its place would be
// stored unnoticed.
TEST(SecretProtection, WithoutMachineIdentityNothingIsWrittenInTheClear) {
    EXPECT_THROW(platform::ProtectSecret("password", NoIdentity), base::Exception);
}

TEST(SecretProtection, ThisMachinesIdentityWorks) {
    if (!platform::SystemMachineIdentity().MachineId()) GTEST_SKIP() << "no machine id here";
    const std::string stored = platform::ProtectSecret("password");
    EXPECT_EQ(platform::RevealSecret(stored), "password");
}

}  // namespace
