#pragma once
// Address items drawn from fuzz data in the shapes whose text form must read back to the same item:
// a plain address of atom characters, with no name, a name of atom words, or any visible name.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>

#include "mail/IdEMailAddress.h"
#include "base/TextUtil.h"

namespace fuzz {

inline constexpr std::string_view kAtomCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-/=?_`{}|~";

inline std::string AtomText(FuzzedDataProvider& data, std::size_t maxLength, bool dots) {
    std::string text;
    const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(1, maxLength);
    for (std::size_t i = 0; i < length; ++i) {
        if (dots && i > 0 && data.ConsumeIntegralInRange(0, 7) == 0) text += '.';
        text += kAtomCharacters[data.ConsumeIntegralInRange<std::size_t>(0, kAtomCharacters.size() - 1)];
    }
    return text;
}

inline TIdEMailAddressItem SampleItem(FuzzedDataProvider& data) {
    TIdEMailAddressItem item;
    item.Address = AtomText(data, 12, true) + "@" + AtomText(data, 12, true);
    switch (data.ConsumeIntegralInRange(0, 2)) {
        case 0:
            break;
        case 1: {
            const int words = data.ConsumeIntegralInRange(1, 3);
            for (int i = 0; i < words; ++i) item.Name += (i > 0 ? " " : "") + AtomText(data, 8, false);
            break;
        }
        default: {
            // Any visible bytes, so quotes and backslashes are escaped inside the quotes.
            const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(1, 16);
            for (std::size_t i = 0; i < length; ++i) item.Name += data.ConsumeIntegralInRange<char>(0x21, 0x7E);
            break;
        }
    }
    // A name that only repeats the address is left out of the text form.
    if (base::SameText(item.Name, base::UpperCase(item.Address))) item.Name.clear();
    return item;
}

}  // namespace fuzz
