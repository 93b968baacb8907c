#pragma once
// An ordered list of byte strings, the container of header lines and message bodies.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class TStringList {
public:
    TStringList() = default;

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    bool Empty() const noexcept { return items_.empty(); }
    // Indexes count from 0; an index outside the list raises EListError.
    const std::string& operator[](int index) const;
    const std::string& Strings(int index) const { return (*this)[index]; }

    int Add(std::string item);
    void Insert(int index, std::string item);
    void Put(int index, std::string item);  // replace
    void Delete(int index);
    void Clear() noexcept { items_.clear(); }
    void Assign(const TStringList& other) { items_ = other.items_; }
    void AddStrings(const TStringList& other);

    // Lines joined, each followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a trailing line end adds no empty last line.
    void SetText(std::string_view text);

    // Items joined by ","; an item with a blank, comma, double quote or control byte is quoted,
    // its quotes doubled.
    std::string CommaText() const;

    int IndexOf(std::string_view item) const;  // exact match, -1 when absent

    const std::vector<std::string>& Items() const noexcept { return items_; }
    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

    bool operator==(const TStringList& other) const = default;

private:
    void CheckIndex(int index, bool allowEnd) const;
    std::vector<std::string> items_;
};

}  // namespace base
