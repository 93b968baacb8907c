/*
 * Checks how IP address text is read, written back and judged as loopback, from tables of
 * literals. A row's text is parsed; where an address is expected, it is written out, compared with
 * the canonical form and parsed once more, so that reader and writer must agree. The loopback test
 * feeds parsed literals straight into the check.
 */
#include "platform/IpAddress.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* Text;
    const char* Canonical;  // nullptr: not an address
};

TEST(IpAddress, ReadsBothFamiliesAndWritesTheShortForm) {
    const TextCase cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"::1", "::1"},
        {"::", "::"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"2001:DB8:0:0:0:0:0:25", "2001:db8::25"},
        {"2001:0db8:0000:0000:0001:0000:0000:0001", "2001:db8::1:0:0:1"},  // the first of two equal runs
        {"2001:db8:0:0:1:0:0:0", "2001:db8:0:0:1::"},                    // the longer run
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},                // one zero group stays
        {"1::", "1::"},
        {"::ffff:192.0.2.25", "::ffff:192.0.2.25"},
        {"::ffff:c000:0219", "::ffff:192.0.2.25"},
        {"64:ff9b::192.0.2.1", "64:ff9b::c000:201"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
        {"1:2:3:4:5:6:7:8:9", nullptr},
        {"1:2:3:4:5:6:7", nullptr},
        {"1:2:3:4:5:6:7:8::", nullptr},  // "::" must stand for a group at least
        {"1::2::3", nullptr},
        {":::", nullptr},
        {":1::", nullptr},
        {"1::2:", nullptr},
        {"12345::", nullptr},
        {"g::1", nullptr},
        {"::1.2.3.4.5", nullptr},
        {"1.2.3.4::", nullptr},
        {"fe80::1%eth0", nullptr},
        {"[::1]", nullptr},
        {" ::1", nullptr},
        {"mail.example.org", nullptr},
        {"", nullptr},
    };
    for (const TextCase& c : cases) {
        const auto address = platform::ParseIpAddress(c.Text);
        if (c.Canonical == nullptr) {
            EXPECT_FALSE(address) << c.Text;
            // Nothing was parsed, and the checks below dereference the result.
            continue;
        }
        ASSERT_TRUE(address) << c.Text;
        EXPECT_EQ(platform::IpAddressText(*address), c.Canonical) << c.Text;
        EXPECT_EQ(platform::ParseIpAddress(platform::IpAddressText(*address)), address) << c.Text;
    }
}

TEST(IpAddress, LoopbackIsTheWhole127NetworkAndOnlyOneV6Address) {
    // The results are dereferenced unchecked, so a literal here must be one the parser accepts.
    for (const char* text : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(platform::IsLoopbackAddress(*platform::ParseIpAddress(text))) << text;
    for (const char* text : {"128.0.0.1", "10.0.0.1", "::", "::2", "1::1", "::127.0.0.1", "::ffff:128.0.0.1"})
        EXPECT_FALSE(platform::IsLoopbackAddress(*platform::ParseIpAddress(text))) << text;
}

}  // namespace
