/*
 * Checks the shape of generated message identifiers: a random hexadecimal left side, and on the
 * right the sender's domain or a fixed substitute when that domain is not plain.
 */
#include "mail/MessageId.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The first @ is the separator because the left side is only hex digits. The closing bracket stays
// on, as the expected values show.
std::string DomainOf(const std::string& id) { return id.substr(id.find('@') + 1); }

// Only a plain domain may stand on the right: anything else could break the field or its brackets.
TEST(MessageId, TakesTheSendersDomainWhenItIsAPlainOne) {
    const struct {
        std::string sender;
        std::string domain;
    } cases[] = {
        {"kplus@example.org", "example.org>"},
        {"\"odd@name\"@mail.example.org", "mail.example.org>"},
        {"no-domain", "delvorin.invalid>"},
        {"trailing@", "delvorin.invalid>"},
        {"literal@[192.0.2.1]", "delvorin.invalid>"},
        {"dots@example..org", "delvorin.invalid>"},
        {"angle@example.org>x", "delvorin.invalid>"},
        {"", "delvorin.invalid>"},
    };
    for (const auto& c : cases) EXPECT_EQ(DomainOf(NewMessageId(c.sender)), c.domain) << c.sender;
}

TEST(MessageId, IsRandomHexInAngleBracketsAndNeverRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = NewMessageId("kplus@example.org");
        // One opening bracket, 32 digits and the 13 characters of "@example.org>" make 46.
        // Searching from index 1 skips the bracket, so the first non-digit is the @ at 33.
        ASSERT_EQ(id.size(), 1 + 32 + 13u) << id;
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef", 1), 33u) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
