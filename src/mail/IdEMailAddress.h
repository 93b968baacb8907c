#pragma once
// A mail address with its display name, and an ordered list of them parsed from address texts.
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/IdMessageException.h"  // EIdEmailParseError

class TIdEMailAddressItem {
public:
    TIdEMailAddressItem() = default;
    TIdEMailAddressItem(std::string address, std::string name)
        : Address(std::move(address)), Name(std::move(name)) {}

    // The mailbox (local part, "@", domain), stored as set.
    std::string Address;
    // The display name.
    std::string Name;

    // The address alone in its text form: the local part quoted when it needs it, and in angle
    // brackets when quoted or when there is a name.
    std::string AddressText() const;
    // Name and address joined in their text form.
    std::string Text() const;
    // Parses a text into Address and Name; raises EIdEmailParseError for an "@" after a complete
    // angle address, keeping what was read before it.
    void SetText(std::string_view text);

    bool operator==(const TIdEMailAddressItem&) const = default;
};

class TIdEMailAddressList {
public:
    TIdEMailAddressList() = default;
    TIdEMailAddressList(const TIdEMailAddressList& other) { Assign(other); }
    TIdEMailAddressList& operator=(const TIdEMailAddressList& other);
    TIdEMailAddressList(TIdEMailAddressList&&) noexcept = default;
    TIdEMailAddressList& operator=(TIdEMailAddressList&&) noexcept = default;

    // A new empty item at the end; the reference stays valid until the item is deleted.
    TIdEMailAddressItem& Add();
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    bool Empty() const noexcept { return items_.empty(); }
    // Indexes count from 0; an index outside the list raises base::EListError.
    TIdEMailAddressItem& operator[](int index);
    const TIdEMailAddressItem& operator[](int index) const;
    TIdEMailAddressItem& Items(int index) { return (*this)[index]; }
    const TIdEMailAddressItem& Items(int index) const { return (*this)[index]; }
    void Delete(int index);
    void Clear() noexcept { items_.clear(); }
    void Assign(const TIdEMailAddressList& other);

    // Replaces the list by the addresses of a text: separated by "," or ";", group names before ":"
    // dropped, commas inside quotes or parentheses kept. A parse error ends the setting; the items
    // read so far, the failing one among them, stay in the list.
    void SetAddressesText(std::string_view text);

    class const_iterator;
    const_iterator begin() const;
    const_iterator end() const;

private:
    void CheckIndex(int index) const;
    void AddParsed(std::string_view text);

    std::vector<std::unique_ptr<TIdEMailAddressItem>> items_;
};

// Walks the items themselves rather than their owners.
class TIdEMailAddressList::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TIdEMailAddressItem;
    using difference_type = std::ptrdiff_t;
    using pointer = const TIdEMailAddressItem*;
    using reference = const TIdEMailAddressItem&;

    const_iterator() = default;
    explicit const_iterator(std::vector<std::unique_ptr<TIdEMailAddressItem>>::const_iterator it) : it_(it) {}
    reference operator*() const { return **it_; }
    pointer operator->() const { return it_->get(); }
    const_iterator& operator++() {
        ++it_;
        return *this;
    }
    const_iterator operator++(int) {
        auto copy = *this;
        ++it_;
        return copy;
    }
    bool operator==(const const_iterator&) const = default;

private:
    std::vector<std::unique_ptr<TIdEMailAddressItem>>::const_iterator it_;
};

inline TIdEMailAddressList::const_iterator TIdEMailAddressList::begin() const { return const_iterator(items_.begin()); }
inline TIdEMailAddressList::const_iterator TIdEMailAddressList::end() const { return const_iterator(items_.end()); }
