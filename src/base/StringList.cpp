/*
 * Holds the items in a vector behind int indexes and converts the list to and from text. Access by
 * index goes through CheckIndex, which raises before the vector is touched. SetText reads back
 * what Text writes, except that an item holding a line break returns as several items.
 */
#include "base/StringList.h"

#include "base/Exception.h"

namespace base {

void TStringList::CheckIndex(int index, bool allowEnd) const {
    // With allowEnd, Insert may append at Count(). Without it an empty list has limit -1 and
    // refuses each index.
    const int limit = allowEnd ? Count() : Count() - 1;
    if (index < 0 || index > limit) {
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

const std::string& TStringList::operator[](int index) const {
    CheckIndex(index, false);
    return items_[static_cast<std::size_t>(index)];
}

int TStringList::Add(std::string item) {
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TStringList::Insert(int index, std::string item) {
    CheckIndex(index, true);
    items_.insert(items_.begin() + index, std::move(item));
}

void TStringList::Put(int index, std::string item) {
    CheckIndex(index, false);
    items_[static_cast<std::size_t>(index)] = std::move(item);
}

void TStringList::Delete(int index) {
    CheckIndex(index, false);
    items_.erase(items_.begin() + index);
}

void TStringList::AddStrings(const TStringList& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& item : items_) {
        out += item;
        // The last item gets its line end too, so one empty item differs from an empty list and
        // survives SetText.
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    // The text must not point into this list's own items, which are gone after this.
    items_.clear();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            items_.emplace_back(text.substr(start, i - start));
            ++i;
            // CR LF is one break, so "a\r\n\r\nb" gives "a", "" and "b"; LF followed by CR counts
            // as two.
            if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) items_.emplace_back(text.substr(start));
}

namespace {
bool NeedsQuotes(const std::string& item) {
    // Read as unsigned so that bytes from 0x80 up, such as Cyrillic letters, do not fall below the
    // blank.
    for (unsigned char c : item) {
        if (c <= ' ' || c == ',' || c == '"' || c == 0x7F) return true;
    }
    return false;
}
}  // namespace

std::string TStringList::CommaText() const {
    std::string out;
    for (std::size_t n = 0; n < items_.size(); ++n) {
        if (n > 0) out += ',';
        const std::string& item = items_[n];
        if (!NeedsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            // The item a"b is written as "a""b".
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

// Case counts, and among duplicates the first is found.
int TStringList::IndexOf(std::string_view item) const {
    for (std::size_t n = 0; n < items_.size(); ++n) {
        if (items_[n] == item) return static_cast<int>(n);
    }
    return -1;
}

}  // namespace base
