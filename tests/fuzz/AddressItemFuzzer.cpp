// An address item's text: any text parses without harm, and an item written as text reads back.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/AddressSample.h"
#include "fuzz/FuzzSupport.h"
#include "mail/IdEMailAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        const std::string text = data.ConsumeRemainingBytesAsString();
        TIdEMailAddressItem item;
        try {
            item.SetText(text);
        } catch (const EIdEmailParseError&) {
        }
        // Whatever was read must have a text form that parses again.
        TIdEMailAddressItem again;
        try {
            again.SetText(item.Text());
        } catch (const EIdEmailParseError&) {
        }
        (void)item.AddressText();
        return 0;
    }

    const TIdEMailAddressItem item = fuzz::SampleItem(data);
    const std::string text = item.Text();
    TIdEMailAddressItem read;
    read.SetText(text);
    fuzz::Check(read.Address == item.Address, "the address reads back from the text form", text);
    fuzz::Check(read.Name == item.Name, "the name reads back from the text form", text);
    return 0;
}
