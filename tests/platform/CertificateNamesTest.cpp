// The host-name rule that both builds apply to the names their certificate libraries read out.
#include "platform/CertificateNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::CertificateNames;

// Appends byte by byte, so zeros are kept; a string built from a plain C literal would end at the
// first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Address entries are raw bytes in network order, 4 for IPv4 and 16 for IPv6, not text.
const std::string Loopback4 = Bytes({127, 0, 0, 1});
const std::string Loopback6 = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
// The IPv4-mapped form: ten zero bytes, two of 0xff, then the four bytes of 127.0.0.1.
const std::string Mapped4 = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1});
const std::string Doc6 = Bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34});

struct NameCase {
    const char* Name;
    CertificateNames Names;
    const char* Host;
    bool Matches;
};

// Makes the test framework print the row's name on a failure instead of a dump of its bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.Name; }

class CertificateNamesHost : public testing::TestWithParam<NameCase> {};

TEST_P(CertificateNamesHost, DrawsTheLineAtTheSamePlaceInEveryBuild) {
    const NameCase& c = GetParam();
    EXPECT_EQ(platform::CertificateNamesHost(c.Names, c.Host), c.Matches) << c.Host;
}

// The three lists are DNS names, raw addresses and common names, in that order.
const CertificateNames Mail{{"mail.example.org"}, {}, {"mail.example.org"}};
// Only the first pattern can match anything. The others have a star for part of a label, too few
// labels after the star, or nothing but a star. The common name is there to be ignored, since DNS
// names are present.
const CertificateNames Wildcard{{"*.example.org", "m*.example.net", "*.org", "*"}, {}, {"wildcard.example.com"}};
// The address entry does not silence the common name; only DNS names do.
const CertificateNames CommonNameOnly{{}, {Loopback4}, {"cn.example.org"}};
const CertificateNames Addresses{{"localhost", "127.0.0.1"}, {Loopback4, Loopback6, Doc6}, {"127.0.0.2"}};

// The star covers exactly one non-empty label: for "*.example.org" it may be "mx", but not "a.mx"
// and not nothing. In the row with a NUL the length 27 is given explicitly, 16 for the name, 1 for
// the NUL and 10 for the rest, or the literal would be cut at the NUL and match. Row names become
// part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CertificateNamesHost,
    testing::Values(
        NameCase{"SameName", Mail, "mail.example.org", true},
        NameCase{"CaseDoesNotCount", Mail, "MAIL.Example.ORG", true},
        NameCase{"AnotherName", Mail, "smtp.example.org", false},
        NameCase{"ALongerName", Mail, "mail.example.org.evil.test", false},
        NameCase{"NoTrailingDot", Mail, "mail.example.org.", false},
        NameCase{"EmptyHost", Mail, "", false},
        NameCase{"WildcardForOneLabel", Wildcard, "mx.example.org", true},
        NameCase{"WildcardNotForTheDomainItself", Wildcard, "example.org", false},
        NameCase{"WildcardNotForTwoLabels", Wildcard, "a.mx.example.org", false},
        NameCase{"WildcardNotForAnEmptyLabel", Wildcard, ".example.org", false},
        NameCase{"WildcardNotForPartOfALabel", Wildcard, "mx.example.net", false},
        NameCase{"WildcardNeedsTwoLabelsAfterIt", CertificateNames{{"*.org"}, {}, {}}, "example.org", false},
        NameCase{"WildcardAloneStandsForNothing", Wildcard, "localhost", false},
        NameCase{"AHostWithAStarMatchesNothing", Wildcard, "*.example.org", false},
        NameCase{"CommonNameDoesNotCountBesideDnsNames", Wildcard, "wildcard.example.com", false},
        NameCase{"CommonNameCountsWithoutDnsNames", CommonNameOnly, "cn.example.org", true},
        NameCase{"CommonNameIsNoWildcardForMore", CommonNameOnly, "www.cn.example.org", false},
        NameCase{"NonAsciiNameMatchesNothing", CertificateNames{{"m\xc3\xa4il.example.org"}, {}, {}}, "m?il.example.org",
                 false},
        NameCase{"ANameWithANulMatchesNothing",
                 CertificateNames{{std::string("mail.example.org\0.evil.test", 27)}, {}, {}}, "mail.example.org", false},
        NameCase{"AddressByAnAddressEntry", Addresses, "127.0.0.1", true},
        NameCase{"AddressNotByADnsEntryOrTheCommonName", CertificateNames{{"127.0.0.2"}, {}, {"127.0.0.2"}}, "127.0.0.2",
                 false},
        NameCase{"AnotherAddress", Addresses, "127.0.0.3", false},
        NameCase{"Ipv6Address", Addresses, "::1", true},
        NameCase{"Ipv6AddressInBrackets", Addresses, "[::1]", true},
        NameCase{"Ipv6AddressWrittenInFull", Addresses, "2001:DB8:0:0:0:0:0:1234", true},
        NameCase{"Ipv6AddressWithAGap", Addresses, "2001:db8::1234", true},
        NameCase{"Ipv4NotByItsMappedIpv6Form", CertificateNames{{}, {Mapped4}, {}}, "127.0.0.1", false},
        NameCase{"MappedIpv6ByItsBytes", CertificateNames{{}, {Mapped4}, {}}, "::ffff:127.0.0.1", true},
        NameCase{"BrokenIpv6MatchesNothing", Addresses, "2001:db8::12::34", false},
        NameCase{"LocalhostIsAName", Addresses, "localhost", true}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.Name); });

// An address is never sent as the server name.
TEST(IsAddressHost, TellsAddressesFromNames) {
    // Brackets and a zone suffix such as "%eth0" do not stop an address from being recognised.
    for (const char* address : {"127.0.0.1", "::1", "[::1]", "2001:db8::1", "fe80::1%eth0"})
        EXPECT_TRUE(platform::IsAddressHost(address)) << address;
    // Three numbers, or a number above 255, do not make an address, so such hosts are treated as
    // names, and so is an empty one.
    for (const char* name : {"localhost", "mail.example.org", "1.2.3", "256.1.1.1", ""})
        EXPECT_FALSE(platform::IsAddressHost(name)) << name;
}

}  // namespace
