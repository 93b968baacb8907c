/*
 * Pins how a mail address item and an address list turn into text and how text turns back into
 * them. Tables of cases run through the writing side, the reading side and a round trip of both,
 * and the found address and name are compared as Pair values. Readers start from stale content, so
 * a field left untouched shows up as a failure. A parse error is expected to keep what was read
 * before it. The last test feeds malformed and very long texts, where a normal return and
 * EIdEmailParseError are the only accepted outcomes.
 */
#include "mail/IdEMailAddress.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "base/CodePage1251.h"
#include "base/Exception.h"

namespace {

// Holds just the two compared fields, so one EXPECT_EQ covers address and name together and a
// failure prints both.
struct Pair {
    std::string address;
    std::string name;
};

// Keeps the list's order, so comparing the result checks the number and order of the entries as
// well as their content.
std::vector<Pair> PairsOf(const TIdEMailAddressList& list) {
    std::vector<Pair> out;
    for (const auto& item : list) out.push_back({item.Address, item.Name});
    return out;
}

// Must stay in the namespace of Pair: EXPECT_EQ, and the comparison of two vectors of Pair, find
// it by argument-dependent lookup.
bool operator==(const Pair& a, const Pair& b) { return a.address == b.address && a.name == b.name; }

// GoogleTest finds this by its name and argument type; without it a failed comparison would print
// the raw bytes of the two strings.
void PrintTo(const Pair& p, std::ostream* os) { *os << "{address \"" << p.address << "\", name \"" << p.name << "\"}"; }

TEST(EMailAddressItem, WritesItsTextForm) {
    struct Case {
        Pair item;
        // Expected from AddressText(), which leaves the name out but still depends on it: with a
        // name present the address goes into angle brackets, without one it may stand bare.
        std::string addressText;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"ivanov@example.org", ""}, "ivanov@example.org", "ivanov@example.org"},
        {{"ivanov@example.org", "Ivan Petrov"}, "<ivanov@example.org>", "Ivan Petrov <ivanov@example.org>"},
        {{"ivanov@example.org", "Petrov, Ivan"}, "<ivanov@example.org>", "\"Petrov, Ivan\" <ivanov@example.org>"},
        {{"j@example.org", "J. Smith"}, "<j@example.org>", "\"J. Smith\" <j@example.org>"},
        {{"j@example.org", "Ivan \"the\" \\ Petrov"}, "<j@example.org>", "\"Ivan \\\"the\\\" \\\\ Petrov\" <j@example.org>"},
        // A name that repeats the address in capitals is not written.
        {{"ivanov@example.org", "IVANOV@EXAMPLE.ORG"}, "<ivanov@example.org>", "<ivanov@example.org>"},
        {{"ivanov@example.org", "ivanov@example.org"}, "<ivanov@example.org>",
         "\"ivanov@example.org\" <ivanov@example.org>"},
        {{"a b@example.org", ""}, "<\"a b\"@example.org>", "<\"a b\"@example.org>"},
        {{"a b@example.org", "Ann"}, "<\"a b\"@example.org>", "Ann <\"a b\"@example.org>"},
        {{"a\"b\\c@example.org", ""}, "<\"a\\\"b\\\\c\"@example.org>", "<\"a\\\"b\\\\c\"@example.org>"},
        {{"a.b c@example.org", ""}, "a.b c@example.org", "a.b c@example.org"},
        {{"first.last@example.org", ""}, "first.last@example.org", "first.last@example.org"},
        // Only the last "@" separates the domain.
        {{"a@b@example.org", ""}, "<\"a@b\"@example.org>", "<\"a@b\"@example.org>"},
        {{"", "Ivan"}, "<>", "Ivan <>"},
        {{"", ""}, "", ""},
        // Without an "@" the whole address is the local part.
        {{"postmaster", ""}, "postmaster", "postmaster"},
        {{"postmaster", "Admin"}, "<postmaster>", "Admin <postmaster>"},
        {{"post master", ""}, "<\"post master\">", "<\"post master\">"},
        {{"client@example.org", base::W("Иван")}, "<client@example.org>",
         "\"" + base::W("Иван") + "\" <client@example.org>"},
    };
    // The address and name are printed with each failure because the loop gives no other hint of
    // which case failed.
    for (const Case& c : cases) {
        const TIdEMailAddressItem item(c.item.address, c.item.name);
        EXPECT_EQ(item.AddressText(), c.addressText) << c.item.address << " / " << c.item.name;
        EXPECT_EQ(item.Text(), c.text) << c.item.address << " / " << c.item.name;
    }
}

TEST(EMailAddressItem, ReadsATextIntoAddressAndName) {
    struct Case {
        std::string text;
        Pair item;
    };
    const std::vector<Case> cases = {
        {"ivanov@example.org", {"ivanov@example.org", ""}},
        {" \t ivanov@example.org \r\n", {"ivanov@example.org", ""}},
        {"client@example.org", {"client@example.org", ""}},
        {"postmaster", {"postmaster", ""}},
        {"Ivan Petrov <ivanov@example.org>", {"ivanov@example.org", "Ivan Petrov"}},
        {"Ivan   Petrov   <ivanov@example.org>", {"ivanov@example.org", "Ivan Petrov"}},
        {"\"Petrov, Ivan\" <ivanov@example.org>", {"ivanov@example.org", "Petrov, Ivan"}},
        {"\" Petrov, Ivan \"<ivanov@example.org>", {"ivanov@example.org", "Petrov, Ivan"}},
        {"\"Ivan \\\"the\\\" Petrov\" <i@example.org>", {"i@example.org", "Ivan \"the\" Petrov"}},
        {"<ivanov@example.org>", {"ivanov@example.org", ""}},
        {"<ivanov@example . org >", {"ivanov@example.org", ""}},
        {"<\"a b\"@example.org>", {"a b@example.org", ""}},
        {"ivanov@example.org (Ivan)", {"ivanov@example.org", ""}},
        {"(Ivan) ivanov@example.org", {"ivanov@example.org", ""}},
        {"Ivan (the (great)) Petrov <i@example.org>", {"i@example.org", "Ivan Petrov"}},
        {"Ivan(x) <i@example.org>", {"i@example.org", "Ivan"}},
        {"<i(comment)@example.org>", {"i@example.org", ""}},
        {"<i(a(b)c)@example.org>", {"i@example.org", ""}},
        {"Ivan Petrov <ivanov@mail.example.org> (work)", {"ivanov@mail.example.org", "Ivan Petrov"}},
        // Text after a complete angle address never joins the address.
        {"<a@example.org> \"x\"", {"a@example.org", "x"}},
        // Quotes that open inside a word quote the rest of it.
        {"ab\"cd\" <a@example.org>", {"a@example.org", "abcd"}},
        {"", {"", ""}},
        {" \t\r\n", {"", ""}},
    };
    for (const Case& c : cases) {
        // Both fields start filled, so SetText must reset them: the empty text has to give two
        // empty strings, not the stale values.
        TIdEMailAddressItem item("stale@example.org", "Stale");
        item.SetText(c.text);
        EXPECT_EQ((Pair{item.Address, item.Name}), c.item) << c.text;
    }
}

TEST(EMailAddressItem, TextFormsReadBackAsTheSameItem) {
    // These names and local parts need quotes or escapes in the text form, or are empty. A name
    // that writing drops, such as the address in capitals, could not come back and has no place
    // here.
    const std::vector<Pair> items = {
        {"ivanov@example.org", ""},          {"ivanov@example.org", "Ivan Petrov"},
        {"ivanov@example.org", "Petrov, Ivan"}, {"j@example.org", "J. Smith"},
        {"a b@example.org", ""},             {"i@example.org", "Ivan \"the\" Petrov"},
        {"i@example.org", "back\\slash"},    {"", ""},
    };
    for (const Pair& p : items) {
        const TIdEMailAddressItem written(p.address, p.name);
        TIdEMailAddressItem read;
        read.SetText(written.Text());
        EXPECT_EQ((Pair{read.Address, read.Name}), p) << written.Text();
    }
}

TEST(EMailAddressItem, RefusesAnAtAfterACompleteAngleAddress) {
    // Declared outside the try block so that its content can still be examined after the
    // exception.
    TIdEMailAddressItem item;
    try {
        item.SetText("Ann <a@example.org> x@example.com");
        // Reached only when SetText returns normally; FAIL then ends the test before the checks
        // below.
        FAIL() << "no error";
    } catch (const EIdEmailParseError& e) {
        EXPECT_EQ(e.Message(), "@ Outside address");
    }
    // What was read before the failing "@" stays.
    EXPECT_EQ((Pair{item.Address, item.Name}), (Pair{"a@example.org", "Ann"}));
    // Checked at compile time: the parse error stays within the wider message exception and the
    // general one, so handlers written for those types are meant to cover it too.
    static_assert(std::is_base_of_v<EIdMessageException, EIdEmailParseError>);
    static_assert(std::is_base_of_v<EIdException, EIdMessageException>);
}

TEST(EMailAddressList, ReadsAnAddressesText) {
    struct Case {
        std::string text;
        std::vector<Pair> items;
    };
    const std::vector<Case> cases = {
        {"client@example.org", {{"client@example.org", ""}}},
        {"  client@example.org", {{"client@example.org", ""}}},
        {"a@example.org, d@example.net", {{"a@example.org", ""}, {"d@example.net", ""}}},
        {"a@example.org; d@example.net", {{"a@example.org", ""}, {"d@example.net", ""}}},
        {"a@example.org,d@example.net,", {{"a@example.org", ""}, {"d@example.net", ""}}},
        {"a@example.org,,d@example.net", {{"a@example.org", ""}, {"d@example.net", ""}}},
        {"team: a@example.org, d@example.net;", {{"a@example.org", ""}, {"d@example.net", ""}}},
        {"\"Petrov, Ivan\" <ivanov@example.org>, d@example.net",
         {{"ivanov@example.org", "Petrov, Ivan"}, {"d@example.net", ""}}},
        {"ivanov@example.org (Petrov, Ivan), d@example.net", {{"ivanov@example.org", ""}, {"d@example.net", ""}}},
        {"Ivan Petrov <ivanov@example.org>", {{"ivanov@example.org", "Ivan Petrov"}}},
        {"\"a\\\"b, c\" <x@example.org>, y@example.org", {{"x@example.org", "a\"b, c"}, {"y@example.org", ""}}},
        {"Team: Ivan <i@example.org>, \"B, C\" <b@example.org>;, d@example.org",
         {{"i@example.org", "Ivan"}, {"b@example.org", "B, C"}, {"d@example.org", ""}}},
        {"undisclosed-recipients:;", {}},
        {"undisclosed-recipients: ;", {}},
        {"", {}},
        {" \t\r\n", {}},
        {"<>", {}},
        {"a@example.org, <>, (comment)", {{"a@example.org", ""}}},
        {"team: (nobody);", {}},
        {"a@example.org\t,\td@example.net", {{"a@example.org", ""}, {"d@example.net", ""}}},
    };
    for (const Case& c : cases) {
        TIdEMailAddressList list;
        // An entry is already present, so the cases also prove that SetAddressesText replaces the
        // content instead of adding to it.
        list.Add().SetText("stale@example.org");
        list.SetAddressesText(c.text);
        EXPECT_EQ(PairsOf(list), c.items) << c.text;
    }
}

TEST(EMailAddressList, AParseErrorKeepsWhatWasReadSoFar) {
    TIdEMailAddressList list;
    EXPECT_THROW(list.SetAddressesText("a@example.org, <b@example.org> x@example.com, c@example.org"),
                 EIdEmailParseError);
    EXPECT_EQ(PairsOf(list), (std::vector<Pair>{{"a@example.org", ""}, {"b@example.org", ""}}));
}

TEST(EMailAddressList, HoldsItsOwnItems) {
    TIdEMailAddressList list;
    // The reference is used again after more items are added, so the list has to keep each item at
    // a fixed place in memory.
    TIdEMailAddressItem& first = list.Add();
    first.Address = "a@example.org";
    list.Add().Address = "b@example.org";
    list.Add().Address = "c@example.org";
    EXPECT_EQ(&list[0], &first);  // adding does not move earlier items
    // Copied before the deletion: the copy must still count three items and hold b at index 1,
    // which shows that the two lists share no items.
    TIdEMailAddressList copy = list;
    list.Delete(1);
    EXPECT_EQ(PairsOf(list), (std::vector<Pair>{{"a@example.org", ""}, {"c@example.org", ""}}));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy[1].Address, "b@example.org");
    // Two items remain, so the valid indexes are 0 and 1; index 2 is the first one past the end.
    EXPECT_THROW(list[2], base::EListError);
    EXPECT_THROW(list.Delete(-1), base::EListError);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

std::vector<std::string> HostileTexts() {
    std::string everyByte;
    // Appended byte by byte because the run starts with a zero byte, at which a string made from a
    // plain literal would end.
    for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
    std::vector<std::string> texts = {
        "\"",     "\"abc",   "abc\"",  "(",      "(abc",   "abc)",   ")",       "<",       "<abc",
        ">",      "abc>",    "@",      "@@@",    "<@>",    "<>@",    "\\",      "\"\\",    "(\\",
        "a\\",    "\"a\\",   "(a\\",   "<a@b.",  "<a@b",   "a@b.",   "a@.",     "<a@b>>",  "<<a@b>",
        "\"<a@b>", "(<a@b>", "a@b (c", "a@b \"c", ",",     ";",      ":",       ",;:",     "\",\"",
        "<a@b> <c@d>",       "a@b c@d", "\t\t",  "<\"a b@c>", ". . .", "<.@.>", "a@b\\",
        everyByte,
    };
    // Long runs of one special character, among them 10240 open brackets or quotes that nothing
    // closes.
    for (char ch : std::string("\"()<>@\\,;:. \t")) texts.push_back(std::string(10240, ch));
    std::string mixed;
    // Stepping by 7 through 13 characters visits each of them once per 13 steps, since 7 and 13
    // share no factor. The indexes run 0, 7, 1, 8, 2 and so on, giving a, >, ", . and ( first,
    // which mixes openers and closers in a fixed, repeatable order.
    for (int i = 0; i < 10240; ++i) mixed += "a\"(<@\\)>.,;: "[(i * 7) % 13];
    texts.push_back(mixed);
    texts.push_back(std::string(5000, 'a') + "@" + std::string(5000, 'b'));
    texts.push_back(everyByte + everyByte + everyByte);
    return texts;
}

// Any text either reads or fails with the parse error; nothing else may happen to it, and what reads
// writes a text that reads back to the same address.
TEST(EMailAddressParse, SurvivesHostileTexts) {
    for (const std::string& text : HostileTexts()) {
        // Only the first 12 bytes go into the trace, as some texts are over 10000 bytes long.
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes starting " + text.substr(0, 12));
        TIdEMailAddressItem item;
        bool read = true;
        try {
            item.SetText(text);
        } catch (const EIdEmailParseError&) {
            read = false;
        }
        // A refused text may leave a partly filled item, so only texts that were read in full are
        // written and read again.
        if (read) {
            TIdEMailAddressItem again;
            EXPECT_NO_THROW(again.SetText(item.Text()));
            EXPECT_EQ(again.Address, item.Address);
        }
        // The same text goes through the list reader on its own, because separators and groups
        // take other paths there than in a single item.
        TIdEMailAddressList list;
        try {
            list.SetAddressesText(text);
        } catch (const EIdEmailParseError&) {
        }
        // Runs after a parse error too, on the entries kept so far: an entry that has an address
        // must not be written as an empty text.
        for (const auto& listed : list) EXPECT_FALSE(listed.Text().empty() && !listed.Address.empty());
    }
}

}  // namespace
