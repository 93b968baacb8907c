/*
 * Converts mail addresses between text and items in both directions. SetAddressesText cuts a text
 * into pieces, keeping quotes, comments and escapes as written, and passes each to AddParsed,
 * which appends an item and lets SetText parse it. SetText hands all but the simplest texts to an
 * ItemScanner, which writes straight into the item's Name and Address as it moves from delimiter
 * to delimiter. Text and AddressText go the other way, and AddParsed uses Text to recognise a
 * piece that held nothing.
 */
#include "mail/IdEMailAddress.h"

#include <cstddef>

#include "base/Exception.h"
#include "base/TextUtil.h"

namespace {

bool IsAtomChar(char ch) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return true;
    return std::string_view("!#$%&'*+-/=?_`{}|~").find(ch) != std::string_view::npos;
}

// The full stop is not among these characters, so Text puts a name such as "J. Smith" in quotes.
bool IsNameChar(char ch) { return ch == ' ' || IsAtomChar(ch); }

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char ch : text) {
        if (ch == '\\' || ch == '"') out += '\\';
        out += ch;
    }
    return out;
}

std::string Quoted(std::string_view text) {
    std::string out(1, '"');
    out += Escaped(text);
    out += '"';
    return out;
}

// The domain is passed with its leading "@", or empty when the whole address is in the first
// argument.
std::string Angled(std::string_view inside, std::string_view domain) {
    std::string out(1, '<');
    out += inside;
    out += domain;
    out += '>';
    return out;
}

// Reads one item's text from left to right, from one delimiter to the next.
class ItemScanner {
public:
    ItemScanner(TIdEMailAddressItem& item, std::string_view text) : item_(item), rest_(text) {}

    void Run() {
        for (;;) {
            const std::size_t at = rest_.find_first_of(Delimiters());
            if (at == std::string_view::npos) break;
            const std::string_view before = rest_.substr(0, at);
            const char delimiter = rest_[at];
            const std::string_view after = rest_.substr(at + 1);
            // Advanced before the handlers run, because Backslash and FullStop consume more of the
            // rest themselves.
            rest_ = after;
            switch (delimiter) {
            case ' ':
            case '\t': Blank(before, delimiter); break;
            case '"': Quote(before); break;
            case '\\': Backslash(before); break;
            case '(': OpenComment(before); break;
            case ')': --depth_; break;  // the comment text is dropped
            case '.': FullStop(before); break;
            case '<': OpenAngle(before); break;
            case '>': CloseAngle(before); break;
            case '@': At(before); break;
            default: break;
            }
        }
        if (inAddress_ && !angle_) item_.Address += base::Trim(rest_);
    }

private:
    // The order of the tests is the precedence: a quote inside a comment is plain text, and so is
    // a parenthesis inside quotes. ")" is a delimiter only while a comment is open, which keeps
    // depth_ from going below 0.
    std::string_view Delimiters() const {
        if (depth_ > 0) return "()\\";
        if (inQuotes_) return "\"\\";
        if (afterAt_) return angle_ ? ".>(" : ".( ";
        if (inAddress_) return "\"(@>";
        return "(\"< @\t";
    }

    void Blank(std::string_view before, char blank) {
        // Also folds repeated blanks in a name into one, since the second blank has nothing before
        // it.
        if (before.empty()) return;  // a leading blank is dropped
        if (afterAt_) {
            item_.Address += base::Trim(before);
        } else {
            item_.Name += before;
            item_.Name += blank;
        }
    }

    void Quote(std::string_view before) {
        std::string& target = inAddress_ ? item_.Address : item_.Name;
        if (!inQuotes_) {
            // Text before an opening quote belongs with what the quotes hold.
            target += before;
            // Taken after the text before the quote is appended, so the closing trim leaves that
            // text alone.
            quoteStart_ = target.size();
            inQuotes_ = true;
            return;
        }
        inQuotes_ = false;
        // The quoted text is trimmed as a whole, escaped characters included.
        target += before;
        target.replace(quoteStart_, std::string::npos, base::Trim(std::string_view(target).substr(quoteStart_)));
    }

    // The escaped character is consumed even inside a comment, where it is dropped, so that "\)"
    // does not close the comment. At the end of the text there is nothing to take and escaped is
    // empty.
    void Backslash(std::string_view before) {
        const std::string_view escaped = rest_.substr(0, rest_.empty() ? 0 : 1);
        rest_ = rest_.substr(escaped.size());
        if (depth_ > 0) return;
        Keep(before);
        Keep(escaped);
    }

    void Keep(std::string_view text) {
        if (inAddress_) {
            item_.Address += text;
        } else {
            item_.Name += text;
        }
    }

    void OpenComment(std::string_view before) {
        ++depth_;
        // Only the text before the outermost parenthesis is kept; nested comment text never is.
        if (before.empty() || depth_ != 1) return;
        if (inAddress_) {
            item_.Address += base::Trim(before);
        } else {
            item_.Name += before;
        }
    }

    void FullStop(std::string_view before) {
        if (angle_) {
            item_.Address += base::Trim(before);
            item_.Address += '.';
            // Together with the trim of the text before the stop, this drops blanks around the
            // dots of a bracketed address: "x . org" gives "x.org".
            rest_ = TrimLeftView(rest_);
        } else {
            item_.Address += before;
            item_.Address += '.';
        }
    }

    void OpenAngle(std::string_view before) {
        item_.Name += before;
        item_.Name = base::Trim(item_.Name);
        angle_ = true;
        inAddress_ = true;
    }

    // angle_ stays set, which is how At recognises a second address after a complete one.
    void CloseAngle(std::string_view before) {
        inAddress_ = false;
        afterAt_ = false;
        item_.Address += base::Trim(before);
    }

    void At(std::string_view before) {
        afterAt_ = true;
        if (!inAddress_) {
            if (angle_) throw EIdEmailParseError("@ Outside address");
            inAddress_ = true;
        }
        item_.Address += before;
        item_.Address += '@';
    }

    // Returns a view into the same text, so scanning can go on from it. The unsigned cast keeps
    // bytes from 0x80 up from counting as blanks where char is signed.
    static std::string_view TrimLeftView(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        return text.substr(i);
    }

    TIdEMailAddressItem& item_;
    std::string_view rest_;
    bool inQuotes_ = false;
    bool angle_ = false;
    bool inAddress_ = false;
    bool afterAt_ = false;
    int depth_ = 0;
    std::size_t quoteStart_ = 0;
};

}  // namespace

std::string TIdEMailAddressItem::AddressText() const {
    if (Address.empty()) return Name.empty() ? std::string() : std::string("<>");
    // Without an "@" the whole address counts as the local part.
    const std::size_t at = Address.rfind('@');
    // Splitting at the last "@" leaves an earlier one in the local part, which is then quoted if
    // that "@" is the first character outside the atom set.
    const std::string_view address(Address);
    const std::string_view local = at == std::string::npos ? address : address.substr(0, at);
    const std::string_view domain = at == std::string::npos ? std::string_view() : address.substr(at);
    std::size_t odd = 0;
    while (odd < local.size() && IsAtomChar(local[odd])) ++odd;
    if (odd < local.size() && local[odd] != '.') {
        return Angled(Quoted(local), domain);
    }
    if (Name.empty()) return Address;
    return Angled(Address, {});
}

std::string TIdEMailAddressItem::Text() const {
    // A name that is merely the address in capitals is left out. It is still not empty, so
    // AddressText puts the address in angle brackets.
    if (Name.empty() || Name == base::UpperCase(Address)) return AddressText();
    bool plain = true;
    for (char ch : Name) plain = plain && IsNameChar(ch);
    std::string out = plain ? Name : Quoted(Name);
    out += ' ';
    out += AddressText();
    return out;
}

void TIdEMailAddressItem::SetText(std::string_view text) {
    Address.clear();
    Name.clear();
    const std::string trimmed = base::Trim(text);
    if (trimmed.empty()) return;
    // With none of these characters there is no name, comment or domain to separate, and the whole
    // text, such as "postmaster", is the address.
    if (trimmed.find_first_of("(\"< @\t") == std::string::npos) {
        Address = trimmed;
        return;
    }
    ItemScanner(*this, trimmed).Run();
}

TIdEMailAddressList& TIdEMailAddressList::operator=(const TIdEMailAddressList& other) {
    if (this != &other) Assign(other);
    return *this;
}

// Copies each item into a new list before replacing the old one, so an allocation failure leaves
// this list unchanged. References to the previous items end here.
void TIdEMailAddressList::Assign(const TIdEMailAddressList& other) {
    std::vector<std::unique_ptr<TIdEMailAddressItem>> copy;
    copy.reserve(other.items_.size());
    for (const auto& item : other.items_) copy.push_back(std::make_unique<TIdEMailAddressItem>(*item));
    items_ = std::move(copy);
}

TIdEMailAddressItem& TIdEMailAddressList::Add() {
    items_.push_back(std::make_unique<TIdEMailAddressItem>());
    return *items_.back();
}

void TIdEMailAddressList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) {
        throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

TIdEMailAddressItem& TIdEMailAddressList::operator[](int index) {
    CheckIndex(index);
    return *items_[static_cast<std::size_t>(index)];
}

const TIdEMailAddressItem& TIdEMailAddressList::operator[](int index) const {
    CheckIndex(index);
    return *items_[static_cast<std::size_t>(index)];
}

void TIdEMailAddressList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TIdEMailAddressList::AddParsed(std::string_view text) {
    TIdEMailAddressItem& item = Add();
    item.SetText(text);  // a parse error leaves the item in the list
    const std::string back = base::Trim(item.Text());
    if (back.empty() || back == "<>") items_.pop_back();
}

// The text must not point into this list's own items, since they are destroyed before it is read.
void TIdEMailAddressList::SetAddressesText(std::string_view text) {
    Clear();
    if (base::Trim(text).empty()) return;
    if (text.find_first_of(":;(\", \t") == std::string_view::npos) {
        AddParsed(base::TrimLeft(text));
        return;
    }
    std::string piece;
    std::string_view rest = text;
    bool inQuotes = false;
    int depth = 0;
    for (;;) {
        // Separators count only outside comments and quotes, so the comma in "Smith, J" does not
        // split the address when the name is quoted.
        const std::string_view delimiters = depth > 0 ? "(\\)" : inQuotes ? "\"\\" : ":;(\", \t";
        const std::size_t at = rest.find_first_of(delimiters);
        if (at == std::string_view::npos) break;
        const char delimiter = rest[at];
        std::size_t taken = at + 1;  // bytes consumed, delimiter included
        switch (delimiter) {
        case '"':
            inQuotes = !inQuotes;
            piece += rest.substr(0, taken);
            break;
        case '(':
        case ')':
            depth += delimiter == '(' ? 1 : -1;
            piece += rest.substr(0, taken);
            break;
        case '\\':
            // The backslash and the character after it are copied unchanged, because ItemScanner
            // resolves the escape later.
            if (taken < rest.size()) ++taken;
            piece += rest.substr(0, taken);
            break;
        case ',':
            piece += rest.substr(0, at);
            AddParsed(piece);
            piece.clear();
            break;
        // Earlier words of the name were moved to piece at each blank: for "My Team:" it holds "My
        // ", while "Team" is skipped with the rest.
        case ':': piece.clear(); break;  // a group name
        case ';':
            piece += rest.substr(0, at);
            if (!base::Trim(piece).empty()) {
                AddParsed(base::TrimLeft(piece));
                piece.clear();
            }
            break;
        default: piece += rest.substr(0, taken); break;  // blank or tab
        }
        rest = rest.substr(taken);
    }
    if (base::Trim(piece).empty() && base::Trim(rest).empty()) return;
    piece += rest;
    AddParsed(base::TrimLeft(piece));
}
