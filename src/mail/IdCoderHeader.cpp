/*
 * Encodes header text word by word: plain words stay readable, and neighbouring words that need
 * encoding are packed into one run. InitializeCharSet fills the three settings (transfer, encoding
 * letter, label) that callers then hand to the other functions. EncodeHeaderText finds the runs,
 * EncodeRun builds the prefix of the encoded words, and EncodedWordWriter cuts the output to
 * length. AddressHeaderForm takes that path only for names with bytes outside printable ASCII, and
 * ListHeaderForm calls it for each item. Nothing is kept between calls.
 */
#include "mail/IdCoderHeader.h"

#include "mail/IdCoderISO2022JP.h"
#include "mail/IdEMailAddress.h"

namespace {

constexpr std::size_t kMaxEncodedWord = 75;
constexpr std::string_view kSuffix = "?=";
// A line break followed by a tab continues the header line. Readers drop white space between
// adjacent encoded words, so the break leaves no trace in the decoded text.
constexpr std::string_view kWordBreak = "\r\n\t";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsSeparator(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool NeedsEncoding(unsigned char c, std::string_view specials) {
    return c <= 0x1F || c >= 0x7F || specials.find(static_cast<char>(c)) != std::string_view::npos;
}

// The double quote and the comma are escaped as well: left bare, the header folding could break a word
// at the comma or, taking the quote for the start of a quoted string, miss the folds between words.
bool IsQuotedInWord(unsigned char c, std::string_view specials) {
    // "=" starts an escape, "_" stands for a space and "?" delimits the parts of an encoded word,
    // so as literal text they must be escaped.
    return NeedsEncoding(c, specials) || c == '=' || c == '?' || c == '_' || c == ' ' || c == '"' || c == ',';
}

// Writes one or more encoded words; a new word starts before a piece that would pass 75 characters.
class EncodedWordWriter {
public:
    EncodedWordWriter(std::string& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {
        out_ += prefix_;
        // The suffix is counted in advance, so Finish cannot push a word past the limit.
        // "=?ISO-8859-1?Q?" has 15 characters, which makes 17 with the suffix and leaves 58 for
        // text: 19 escapes of the form =XX or 14 base64 groups.
        count_ = prefix_.size() + kSuffix.size();
    }
    // A piece is never split, so the caller must pass an escape or a base64 group whole; each word
    // can then be decoded by itself.
    void Add(std::string_view piece) {
        // An empty word helps nobody, so a label too long for any piece still gets its first piece.
        if (count_ + piece.size() > kMaxEncodedWord && !wordEmpty_) {
            out_ += kSuffix;
            out_ += kWordBreak;
            out_ += prefix_;
            count_ = prefix_.size() + kSuffix.size();
        }
        out_ += piece;
        count_ += piece.size();
        wordEmpty_ = false;
    }
    // Must be called once after the last Add, since Add closes a word only when it opens the next
    // one.
    void Finish() { out_ += kSuffix; }

private:
    std::string& out_;
    std::string prefix_;
    std::size_t count_ = 0;
    bool wordEmpty_ = true;
};

void EncodeRunQ(EncodedWordWriter& writer, std::string_view run, std::string_view specials) {
    for (const char ch : run) {
        // Where char is signed, a byte such as 0xE9 would be negative and c >> 4 would index
        // before the digit table. As unsigned it gives "=E9".
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            writer.Add("_");
        } else if (IsQuotedInWord(c, specials)) {
            const char piece[3] = {'=', kHexDigits[c >> 4], kHexDigits[c & 0x0F]};
            writer.Add(std::string_view(piece, 3));
        } else {
            writer.Add(std::string_view(&ch, 1));
        }
    }
}

// Takes three bytes at a time and reads missing ones as zero, then overwrites the characters that
// hold no data with "=". The single byte "A" (0x41) becomes "QQ==". Only the last group of a run
// can be padded.
void EncodeRunB(EncodedWordWriter& writer, std::string_view run) {
    for (std::size_t i = 0; i < run.size(); i += 3) {
        const std::size_t n = run.size() - i < 3 ? run.size() - i : 3;
        const auto b0 = static_cast<unsigned char>(run[i]);
        const auto b1 = n > 1 ? static_cast<unsigned char>(run[i + 1]) : 0u;
        const auto b2 = n > 2 ? static_cast<unsigned char>(run[i + 2]) : 0u;
        char group[4] = {kBase64[b0 >> 2], kBase64[((b0 & 0x03) << 4) | (b1 >> 4)],
                         kBase64[((b1 & 0x0F) << 2) | (b2 >> 6)], kBase64[b2 & 0x3F]};
        if (n < 3) group[3] = '=';
        if (n < 2) group[2] = '=';
        writer.Add(std::string_view(group, 4));
    }
}

void EncodeRun(std::string& out, std::string_view run, std::string_view specials, char encoding,
               std::string_view charSet) {
    std::string prefix = "=?";
    prefix += charSet;
    prefix += '?';
    prefix += encoding;
    prefix += '?';
    EncodedWordWriter writer(out, std::move(prefix));
    if (encoding == 'Q' || encoding == 'q') {
        EncodeRunQ(writer, run, specials);
    } else {
        EncodeRunB(writer, run);
    }
    writer.Finish();
}

// Windows-1252 and code pages without a known name share the Latin-1 label, so the label is never
// empty.
std::string Label(int codePage) {
    const std::string name = platform::CharsetNameOfCodePage(codePage);
    return codePage == 1252 || name.empty() ? std::string("ISO-8859-1") : name;
}

}  // namespace

void InitializeCharSet(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet,
                       const platform::LocaleInfo& locale) {
    // Defaults for the branches below: only Japanese changes the transfer, and only the default
    // branch changes the encoding letter.
    VTransferHeader = TTransfer::bit8;
    VHeaderEncoding = 'B';
    switch (locale.PrimaryLanguage) {
        case platform::lang::Chinese:
            VCharSet = locale.SubLanguage == platform::sublang::ChineseSimplified ? "GB2312" : "Big5";
            break;
        case platform::lang::Japanese:
            VCharSet = "ISO-2022-JP";
            VTransferHeader = TTransfer::iso2022jp;
            break;
        case platform::lang::Korean:
            VCharSet = "EUC-KR";
            break;
        default:
            VCharSet = Label(locale.CodePage);
            VHeaderEncoding = 'Q';
            break;
    }
}

void InitializeCharSet(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet) {
    InitializeCharSet(VTransferHeader, VHeaderEncoding, VCharSet, platform::SystemLocale());
}

// Words that need encoding are joined with the separators between them, because a reader would
// drop white space standing between two encoded words. With Q and ISO-8859-1, the bytes of "Hi é ü
// ok" become "Hi =?ISO-8859-1?Q?=E9_=FC?= ok".
std::string EncodeHeaderText(std::string_view Text, std::string_view Specials, char VHeaderEncoding,
                             TTransfer VTransferHeader, std::string_view VCharSet) {
    std::string converted;
    if (VTransferHeader == TTransfer::iso2022jp) {
        // Conversion comes first so that the escape bytes (0x1B) mark the Japanese words as
        // needing encoding. The switch back to ASCII is written before a space, so each word
        // carries its own switches.
        converted = ConvertToISO2022JP(Text);
        Text = converted;
    }
    if (VHeaderEncoding == '8') return std::string(Text);

    std::string out;
    bool runOpen = false;
    std::size_t runStart = 0;
    std::size_t p = 0;
    while (p < Text.size()) {
        const std::size_t wordStart = p;
        while (p < Text.size() && IsSeparator(static_cast<unsigned char>(Text[p]))) ++p;
        const std::size_t separatorsEnd = p;
        bool needs = false;
        while (p < Text.size() && !IsSeparator(static_cast<unsigned char>(Text[p]))) {
            needs = needs || NeedsEncoding(static_cast<unsigned char>(Text[p]), Specials);
            ++p;
        }
        if (needs) {
            if (!runOpen) {
                out.append(Text.substr(wordStart, separatorsEnd - wordStart));
                runStart = separatorsEnd;
                runOpen = true;
            }
            continue;
        }
        if (runOpen) {
            // The run ends at wordStart, before the separators of the plain word; those go out
            // bare with that word. Trailing separators of the text close a run the same way.
            EncodeRun(out, Text.substr(runStart, wordStart - runStart), Specials, VHeaderEncoding, VCharSet);
            runOpen = false;
        }
        out.append(Text.substr(wordStart, p - wordStart));
    }
    if (runOpen) EncodeRun(out, Text.substr(runStart), Specials, VHeaderEncoding, VCharSet);
    return out;
}

// A printable ASCII name becomes a quoted string with backslash and quote escaped; other names are
// encoded.
std::string AddressHeaderForm(const TIdEMailAddressItem& Item, char VHeaderEncoding, TTransfer VTransferHeader,
                              std::string_view VCharSet) {
    const std::string& name = Item.Name;
    if (name.empty()) return Item.Address;
    bool plain = true;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F) plain = false;
    }
    std::string form;
    if (plain) {
        form = "\"";
        for (const char ch : name) {
            if (ch == '\\' || ch == '"') form += '\\';
            form += ch;
        }
        form += '"';
    } else {
        // An encoded name has no quotes around it, so words holding address specials must be
        // encoded too: a bare comma would read as the end of the address.
        form = EncodeHeaderText(name, kAddressSpecials, VHeaderEncoding, VTransferHeader, VCharSet);
    }
    return form + " <" + Item.Address + ">";
}

std::string ListHeaderForm(const TIdEMailAddressList& List, char VHeaderEncoding, TTransfer VTransferHeader,
                           std::string_view VCharSet) {
    std::string form;
    for (int i = 0; i < List.Count(); ++i) {
        if (i > 0) form += ", ";
        form += AddressHeaderForm(List[i], VHeaderEncoding, VTransferHeader, VCharSet);
    }
    return form;
}
