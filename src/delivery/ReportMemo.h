#pragma once
// The letter text as the update report writes it: lines with a "modified" mark.
#include <string>
#include <string_view>

#include "base/StringList.h"

namespace delivery {

class ReportMemo {
public:
    virtual ~ReportMemo() = default;
    virtual const base::TStringList& Lines() const = 0;
    virtual bool Modified() const = 0;
    // Emptying or replacing the whole text clears the mark; adding or inserting a line sets it.
    virtual void Clear() = 0;
    virtual void SetText(std::string_view text) = 0;
    virtual void Add(std::string line) = 0;
    virtual void Insert(int index, std::string line) = 0;
};

}  // namespace delivery
