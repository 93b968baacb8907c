/*
 * Pins how the text of the mail server settings becomes values: host and port, security mode and
 * certificate fingerprint. The server field is handled in two steps: ParseServerField splits off
 * the port and refuses a bad one, but leaves a malformed address in the host for IsServerHost to
 * reject. Unusable text raises base::EConvertError, while empty text is a valid choice for
 * security and certificate.
 */
#include "delivery/MailServerSettings.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

namespace {

using delivery::ParseServerField;

TEST(ServerField, TakesAHostWithOrWithoutAPort) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    // The second argument below, 25, is the port used when the text names none. Brackets are
    // removed only when they enclose the address properly, and leading zeros do not matter:
    // "00025" is 25.
    for (const Case& c : {Case{"mail.example.org", "mail.example.org", 25}, Case{"mail.example.org:465", "mail.example.org", 465},
                          Case{"192.0.2.10:587", "192.0.2.10", 587}, Case{"192.0.2.10", "192.0.2.10", 25},
                          Case{"h:1", "h", 1}, Case{"h:65535", "h", 65535}, Case{"h:00025", "h", 25},
                          Case{"[::1]:2525", "::1", 2525}, Case{"[2001:db8::25]", "2001:db8::25", 25},
                          // A bare IPv6 address: its last group is never read as a port.
                          Case{"::1", "::1", 25}, Case{"2001:db8::25", "2001:db8::25", 25},
                          // Not an address: the whole text stays the host, and the field check refuses it.
                          Case{"[::1", "[::1", 25}, Case{"[::1]x", "[::1]x", 25}}) {
        const auto address = ParseServerField(c.text, 25);
        EXPECT_EQ(address.Host, c.host) << c.text;
        EXPECT_EQ(address.Port, c.port) << c.text;
    }
}

TEST(ServerField, RefusesAPortThatIsNone) {
    // Ports run from 1 to 65535 in digits only, so signs, blanks and trailing letters are refused.
    // 99999999999 does not fit in 32 bits and must not wrap round to a valid port; ":25" fails for
    // want of a host.
    for (const char* text : {"h:", "h:0", "h:65536", "h:99999999999", "h:25a", "h: 25", "h:-1", ":25", "h:+25",
                             "[::1]:", "[::1]:0", "[::1]:65536"}) {
        try {
            ParseServerField(text, 25);
            // Unlike FAIL(), it does not leave the function, so the remaining texts are still
            // tried.
            ADD_FAILURE() << text;
        } catch (const base::EConvertError& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + text + "\""), std::string::npos) << error.what();
        }
    }
}

TEST(ServerField, AHostIsANameADottedAddressOrAnIPv6Address) {
    for (const char* host : {"mail.example.org", "192.0.2.10", "::1", "2001:db8::25", "::ffff:192.0.2.10"})
        EXPECT_TRUE(delivery::IsServerHost(host)) << host;
    // "[::1" and "[::1]x" are hosts that ParseServerField lets through unchanged; they have to be
    // stopped here.
    for (const char* host : {"", "[::1", "[::1]x", "a:b:c", "mail]", "::1%eth0", "mail example"})
        EXPECT_FALSE(delivery::IsServerHost(host)) << host;
}

TEST(SecuritySetting, ReadsTheFourWordsInAnyCase) {
    EXPECT_EQ(delivery::ParseSecurity("auto"), TIdSMTPSecurity::Auto);
    EXPECT_EQ(delivery::ParseSecurity(""), TIdSMTPSecurity::Auto);
    EXPECT_EQ(delivery::ParseSecurity("StartTLS"), TIdSMTPSecurity::StartTLS);
    EXPECT_EQ(delivery::ParseSecurity("TLS"), TIdSMTPSecurity::ImplicitTLS);
    EXPECT_EQ(delivery::ParseSecurity("none"), TIdSMTPSecurity::None);
    // A word the program does not know must not quietly weaken the connection.
    for (const char* text : {"ssl", "yes", "starttls "}) EXPECT_THROW(delivery::ParseSecurity(text), base::EConvertError);
}

TEST(CertificateSetting, TakesHexWithOrWithoutColons) {
    const std::string hex = "e0aa338045102b4b9babe0cb32fbe49328c65b0afb6abb196db753da087e179e";
    const std::string colons =
        "E0:AA:33:80:45:10:2B:4B:9B:AB:E0:CB:32:FB:E4:93:28:C6:5B:0A:FB:6A:BB:19:6D:B7:53:DA:08:7E:17:9E";
    const auto plain = delivery::ParseCertificateSetting(hex);
    ASSERT_TRUE(plain);
    // The first and the last byte show that the digits are read in order, high digit first, and
    // fill all 32 places.
    EXPECT_EQ((*plain)[0], 0xE0);
    EXPECT_EQ((*plain)[31], 0x9E);
    EXPECT_EQ(delivery::ParseCertificateSetting(colons), plain);
    EXPECT_EQ(platform::FingerprintText(*plain), colons);
    // Empty text gives no fingerprint instead of an error.
    EXPECT_FALSE(delivery::ParseCertificateSetting(""));
    std::string notHex = hex;
    notHex[0] = 'z';
    std::string badSeparator = colons;
    badSeparator[2] = ';';
    const std::string oneColon = "e0:aa338045102b4b9babe0cb32fbe49328c65b0afb6abb196db753da087e179e";
    // In turn: 31 bytes, 33 bytes, a character that is not hex, a wrong separator, and a lone
    // colon. Colons must stand between all the bytes or be absent.
    for (const std::string& bad : {hex.substr(2), hex + "00", notHex, badSeparator, oneColon})
        EXPECT_THROW(delivery::ParseCertificateSetting(bad), base::EConvertError) << bad;
}

}  // namespace
