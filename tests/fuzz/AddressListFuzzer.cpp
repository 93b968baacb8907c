// Address list texts: any text parses without harm, and items joined by ", " read back as the items.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz/AddressSample.h"
#include "fuzz/FuzzSupport.h"
#include "mail/IdEMailAddress.h"

// One drawn bit picks the mode: arbitrary text that may be rejected, or a list built from sample
// items that must be read back in order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        TIdEMailAddressList list;
        try {
            list.SetAddressesText(data.ConsumeRemainingBytesAsString());
        } catch (const EIdEmailParseError&) {
        }
        // A parse error may leave some items in the list, and those must still have a text form.
        for (const TIdEMailAddressItem& item : list) (void)item.Text();
        return 0;
    }

    std::vector<TIdEMailAddressItem> items;
    // A leading group name must not count as an item or change the first one.
    std::string text = data.ConsumeBool() ? "group: " : "";
    const int count = data.ConsumeIntegralInRange(1, 5);
    for (int i = 0; i < count; ++i) {
        items.push_back(fuzz::SampleItem(data));
        if (i > 0) text += data.ConsumeBool() ? ", " : ",";
        text += items.back().Text();
    }
    TIdEMailAddressList list;
    list.SetAddressesText(text);
    // The loop below indexes the list up to count, so the sizes are compared first.
    fuzz::Check(list.Count() == count, "every item of the list text is read", text);
    for (int i = 0; i < count; ++i) {
        fuzz::Check(list[i].Address == items[i].Address, "an item's address reads back from the list text", text);
        fuzz::Check(list[i].Name == items[i].Name, "an item's name reads back from the list text", text);
    }
    return 0;
}
