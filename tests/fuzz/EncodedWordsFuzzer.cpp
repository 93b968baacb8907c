// Encoded words and the header forms of addresses: what is written decodes back to the text (after
// the ISO-2022-JP conversion where that is the transfer), holds only what a header line may hold, and
// no encoded word is longer than 75 characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz/FuzzSupport.h"
#include "mail/IdCoderHeader.h"
#include "mail/IdCoderISO2022JP.h"
#include "mail/IdEMailAddress.h"

namespace {

// One drawn combination, used both to write the form and to decode it. The encoding letter and
// charSet must match the written prefix exactly, or DecodeForm takes the words for plain text.
struct Setup {
    char encoding;
    TTransfer transfer;
    std::string charSet;
};

// Draws both letter cases, '8' for unencoded output and 'X' as a letter outside the usual ones.
// The transfer cast covers values 0 to 2, so a further TTransfer value would need a wider range.
Setup DrawSetup(FuzzedDataProvider& data) {
    static const char kEncodings[] = {'Q', 'q', 'B', 'b', '8', 'X'};
    static const char* const kCharSets[] = {"ISO-8859-1", "windows-1251", "ISO-2022-JP", "GB2312", "Big5", "EUC-KR"};
    Setup setup;
    setup.encoding = kEncodings[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kEncodings) - 1)];
    setup.transfer = static_cast<TTransfer>(data.ConsumeIntegralInRange(0, 2));
    setup.charSet = kCharSets[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kCharSets) - 1)];
    return setup;
}

// Every other letter, 'X' included, is decoded as base64; '8' never gets that far because the
// callers return first.
bool IsQ(char encoding) { return encoding == 'Q' || encoding == 'q'; }

// The text of one encoded word's payload.
std::string DecodePayload(std::string_view payload, char encoding, std::string_view form) {
    std::string out;
    if (IsQ(encoding)) {
        for (std::size_t i = 0; i < payload.size(); ++i) {
            const char c = payload[i];
            // Bytes from 0x80 up fail here whether char is signed or not: they are either negative
            // or above 0x7F.
            fuzz::Check(c > 0x20 && c < 0x7F && c != '?', "a Q word holds only visible characters", form);
            if (c == '_') {
                out += ' ';
            } else if (c == '=') {
                // Both digits must lie inside the payload: for "=5F" at index 0, 2 < 3 holds. The
                // digits 5 and 15 then give 5 * 16 + 15 = 95, an underscore, which could not stand
                // for itself.
                fuzz::Check(i + 2 < payload.size(), "a Q escape is complete", form);
                const int hi = fuzz::HexValue(payload[i + 1]), lo = fuzz::HexValue(payload[i + 2]);
                fuzz::Check(hi >= 0 && lo >= 0, "a Q escape is two hexadecimal digits", form);
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own step passes the equals sign.
                i += 2;
            } else {
                out += c;
            }
        }
    } else {
        fuzz::Check(fuzz::Decode3to4(payload, fuzz::kBase64Table, '=', out), "a B word is whole base64 groups", form);
    }
    return out;
}

// Plain text, and encoded words whose runs continue across CR LF tab, back to the text.
std::string DecodeForm(std::string_view form, const Setup& setup) {
    // For windows-1251 and Q this is "=?windows-1251?Q?".
    const std::string prefix = "=?" + setup.charSet + "?" + setup.encoding + "?";
    std::string out;
    std::size_t i = 0;
    while (i < form.size()) {
        if (form.substr(i, prefix.size()) != prefix) {
            out += form[i++];
            continue;
        }
        // The search starts behind the prefix. In "=?windows-1251?Q?=CF?=" the prefix's last
        // question mark and the escape's equals sign would otherwise pass for the end of the word.
        const std::size_t end = form.find("?=", i + prefix.size());
        fuzz::Check(end != std::string_view::npos, "an encoded word ends with ?=", form);
        fuzz::Check(end + 2 - i <= 75, "no encoded word is longer than 75 characters", form.substr(i, end + 2 - i));
        out += DecodePayload(form.substr(i + prefix.size(), end - i - prefix.size()), setup.encoding, form);
        i = end + 2;
        // The line break is dropped only between two encoded words; before plain text it stays and
        // is copied as part of the result.
        if (form.substr(i, 3) == "\r\n\t" && form.substr(i + 3, prefix.size()) == prefix) i += 3;
    }
    return out;
}

// CR, LF and tab are allowed because long texts are split into words joined by them.
void CheckHeaderBytes(std::string_view form) {
    for (const char ch : form) {
        const auto c = static_cast<unsigned char>(ch);
        fuzz::Check((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n',
                    "an encoded header text holds only printable ASCII and its separators", form);
    }
}

}  // namespace

// Writes an address or a header text with the drawn setup, then undoes the writing independently
// and compares. Cases that go out unencoded are settled first, as the decoder does not apply to
// them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const Setup setup = DrawSetup(data);
    const bool asAddress = data.ConsumeBool();
    const bool specials = data.ConsumeBool();

    if (asAddress) {
        TIdEMailAddressItem item;
        item.Address = data.ConsumeRandomLengthString(40);
        item.Name = data.ConsumeRemainingBytesAsString();
        const std::string form = AddressHeaderForm(item, setup.encoding, setup.transfer, setup.charSet);
        if (item.Name.empty()) {
            fuzz::Check(form == item.Address, "an item without a name is its bare address", form);
            return 0;
        }
        const std::string tail = " <" + item.Address + ">";
        // The length is tested first, since the subtraction would wrap around for a form shorter
        // than the tail.
        fuzz::Check(form.size() >= tail.size() && form.compare(form.size() - tail.size(), tail.size(), tail) == 0,
                    "the address follows the name in angle brackets", form);
        const std::string namePart = form.substr(0, form.size() - tail.size());
        bool plain = true;
        // A single control byte, 0x7F or byte above it makes the name non-plain. Plain names must
        // be quoted whatever the encoding, so this case comes before the one for '8'.
        for (const char c : item.Name) plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
        if (plain) {
            std::string unquoted;
            fuzz::Check(namePart.size() >= 2 && namePart.front() == '"' && namePart.back() == '"', "a plain name is quoted", form);
            for (std::size_t i = 1; i + 1 < namePart.size(); ++i) {
                // A backslash is dropped and the next character taken as it is: the name a"b is
                // written "a\"b" and reads back as a"b.
                if (namePart[i] == '\\') ++i;
                else fuzz::Check(namePart[i] != '"', "a quote inside a quoted name is escaped", form);
                unquoted += namePart[i];
            }
            fuzz::Check(unquoted == item.Name, "a quoted name reads back", form);
            return 0;
        }
        // The comparison is made on the converted bytes, so nothing has to be converted back from
        // ISO-2022-JP.
        const std::string expected = setup.transfer == TTransfer::iso2022jp ? ConvertToISO2022JP(item.Name) : item.Name;
        if (setup.encoding == '8') {
            fuzz::Check(namePart == expected, "an 8-bit name goes out unchanged", form);
            return 0;
        }
        // Just the name is checked, because the address is made of random bytes and is written as
        // it stands.
        CheckHeaderBytes(namePart);
        if (expected.find("=?") == std::string::npos)
            fuzz::Check(DecodeForm(namePart, setup) == expected, "an encoded name decodes back", form);
        return 0;
    }

    const std::string text = data.ConsumeRemainingBytesAsString();
    const std::string form =
        EncodeHeaderText(text, specials ? kAddressSpecials : "", setup.encoding, setup.transfer, setup.charSet);
    const std::string expected = setup.transfer == TTransfer::iso2022jp ? ConvertToISO2022JP(text) : text;
    // Returns before the byte check, since unencoded text may hold any byte.
    if (setup.encoding == '8') {
        fuzz::Check(form == expected, "8-bit header text goes out unchanged", form);
        return 0;
    }
    CheckHeaderBytes(form);
    // Plain text that itself looks like an encoded word cannot be told apart from one.
    if (expected.find("=?") == std::string::npos)
        fuzz::Check(DecodeForm(form, setup) == expected, "encoded header text decodes back", form);
    return 0;
}
