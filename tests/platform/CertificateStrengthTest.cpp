// Where the strength rule draws its line; the real chains of both builds are in TlsTest.cpp.
#include "platform/CertificateStrength.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::ChainCertificate;
using platform::CertificateFault;

// Shortens the table rows. The flag marks a certificate signed with its own key, which matters
// only for the digest and not for the key length.
ChainCertificate Rsa(int bits, const char* digest, bool selfSigned = false) { return {"RSA", bits, digest, selfSigned}; }

// The last three fields describe the expected fault and are compared only when Strong is false; in
// strong rows they are mere filler.
struct StrengthCase {
    const char* Name;
    std::vector<ChainCertificate> Chain;  // the server's own first
    bool Strong;
    CertificateFault Fault;
    const char* Algorithm;
    int Bits;
};

void PrintTo(const StrengthCase& c, std::ostream* out) { *out << c.Name; }

class ChainStrength : public testing::TestWithParam<StrengthCase> {};

TEST_P(ChainStrength, RefusesShortKeysAndOutdatedDigests) {
    const StrengthCase& c = GetParam();
    const auto fault = platform::CheckChainStrength(c.Chain);
    // Must be an ASSERT: if a fault was expected and none came, going on would dereference an
    // empty result.
    ASSERT_EQ(!fault, c.Strong);
    if (!fault) return;
    EXPECT_EQ(fault->Fault, c.Fault);
    EXPECT_EQ(fault->Algorithm, c.Algorithm);
    EXPECT_EQ(fault->KeyBits, c.Bits);
}

constexpr auto WeakKey = CertificateFault::WeakKey;
constexpr auto WeakSignature = CertificateFault::WeakSignature;

// For RSA the line lies between 2047 and 2048 bits, while a 256-bit EC key passes, so lengths are
// not compared across algorithms. A length of 0, meaning not known, counts as weak. A root's key
// is checked even though its own signature is not. A signature fault names the digest and reports
// 0 bits. In the last row both certificates have short keys and the server's also has an old
// digest; the server's key is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Table, ChainStrength,
    testing::Values(
        StrengthCase{"Rsa2048", {Rsa(2048, "SHA-256"), Rsa(4096, "SHA-256", true)}, true, WeakKey, "", 0},
        StrengthCase{"Rsa2047", {Rsa(2047, "SHA-256"), Rsa(4096, "SHA-256", true)}, false, WeakKey, "RSA", 2047},
        StrengthCase{"ShortRootKey", {Rsa(2048, "SHA-256"), Rsa(1024, "SHA-256", true)}, false, WeakKey, "RSA", 1024},
        StrengthCase{"Dsa1024", {Rsa(2048, "SHA-256"), {"DSA", 1024, "SHA-256", false}}, false, WeakKey, "DSA", 1024},
        StrengthCase{"UnknownDsaLength", {{"DSA", 0, "SHA-256", false}}, false, WeakKey, "DSA", 0},
        StrengthCase{"EcKeysByTheirCurve", {{"EC", 256, "SHA-256", false}, Rsa(2048, "SHA-256", true)}, true, WeakKey,
                     "", 0},
        StrengthCase{"Sha1BelowTheRoot", {Rsa(2048, "SHA-1"), Rsa(2048, "SHA-256", true)}, false, WeakSignature,
                     "SHA-1", 0},
        StrengthCase{"Md5InTheMiddle", {Rsa(2048, "SHA-256"), Rsa(2048, "MD5"), Rsa(2048, "SHA-256", true)}, false,
                     WeakSignature, "MD5", 0},
        // A root's signature on itself proves nothing, so its digest does not count.
        StrengthCase{"Sha1SelfSignedRoot", {Rsa(2048, "SHA-256"), Rsa(2048, "SHA-1", true)}, true, WeakSignature, "",
                     0},
        StrengthCase{"Sha1AtTheTopOfAPartialChain", {Rsa(2048, "SHA-256"), Rsa(2048, "SHA-1")}, false, WeakSignature,
                     "SHA-1", 0},
        StrengthCase{"TheServersOwnFaultFirst", {Rsa(1024, "SHA-1"), Rsa(1024, "MD5", true)}, false, WeakKey, "RSA",
                     1024}),
    [](const testing::TestParamInfo<StrengthCase>& info) { return std::string(info.param.Name); });

// The lookup goes from the signature algorithm's identifier to the digest name in the very
// spelling that the strength rule's table uses. An algorithm without a separate digest gives an
// empty string.
TEST(SignatureDigestOfOid, NamesTheDigestsOfTheCommonAlgorithms) {
    EXPECT_EQ(platform::SignatureDigestOfOid("1.2.840.113549.1.1.11"), "SHA-256");  // RSA
    EXPECT_EQ(platform::SignatureDigestOfOid("1.2.840.113549.1.1.5"), "SHA-1");
    EXPECT_EQ(platform::SignatureDigestOfOid("1.2.840.113549.1.1.4"), "MD5");
    EXPECT_EQ(platform::SignatureDigestOfOid("1.2.840.10040.4.3"), "SHA-1");        // DSA
    EXPECT_EQ(platform::SignatureDigestOfOid("1.2.840.10045.4.3.2"), "SHA-256");    // ECDSA
    EXPECT_EQ(platform::SignatureDigestOfOid("1.3.101.112"), "");                   // Ed25519: no digest of its own
}

}  // namespace
