/*
 * Checks how a string list splits text into lines, edits items by index and joins them with
 * commas.
 */
#include "base/StringList.h"

#include <gtest/gtest.h>

#include "base/Exception.h"

using base::TStringList;

namespace {
TStringList Of(std::initializer_list<const char*> items) {
    TStringList list;
    for (const char* item : items) list.Add(item);
    return list;
}
}  // namespace

// CR LF counts as one line end, while LF CR counts as two and leaves an empty line between. A line
// end at the very end of the text adds no further item.
TEST(StringList, SplitsTextAtEveryLineEndWithoutEmptyLastLine) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(list.Items(), c.lines) << c.text;
    }
}

TEST(StringList, EditsKeepOrderAndRefuseIndexesOutside) {
    TStringList list = Of({"b", "d"});
    list.Insert(0, "a");
    list.Insert(2, "c");
    // An index equal to the count is allowed for Insert and appends; Delete refuses it below.
    list.Insert(4, "e");
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\ne\r\n");
    list.Put(1, "B");
    list.Delete(4);
    EXPECT_EQ(list.CommaText(), "a,B,c,d");
    EXPECT_THROW(list.Delete(4), base::EListError);
    EXPECT_THROW(list.Insert(-1, "x"), base::EListError);
    EXPECT_THROW(static_cast<void>(list[4]), base::EListError);
    TStringList other;
    other.Assign(list);
    other.AddStrings(Of({"z"}));
    EXPECT_EQ(other.Count(), 5);
    // Assign copied the items, so adding to the copy leaves the source at four.
    EXPECT_EQ(list.Count(), 4);
}

// Blanks, tabs, commas and quotes force quoting, and inner quotes are doubled. The empty last item
// shows just as the trailing comma.
TEST(StringList, CommaTextQuotesItemsThatNeedIt) {
    EXPECT_EQ(Of({"plain", "two words", "a,b", "say \"hi\"", "tab\there", ""}).CommaText(),
              "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",\"tab\there\",");
}
