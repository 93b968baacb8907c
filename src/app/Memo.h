#pragma once
// The multi-line letter text of the main window, with its "modified" mark.
#include <functional>
#include <string>
#include <string_view>

#include "base/StringList.h"
#include "delivery/ReportMemo.h"

class TMemo final : public delivery::ReportMemo {
public:
    TMemo();  // one empty line, as designed
    TMemo(const TMemo&) = delete;
    TMemo& operator=(const TMemo&) = delete;

    const base::TStringList& Lines() const override { return lines_; }
    // The lines, each followed by CR LF.
    std::string Text() const { return lines_.Text(); }
    bool Modified() const override { return modified_; }
    void SetModified(bool modified);

    void Clear() override;
    void SetText(std::string_view text) override;
    void Add(std::string line) override;
    void Insert(int index, std::string line) override;
    // What the user typed: the whole text replaced, and marked as modified as an edit does.
    void TypeText(std::string_view text);

    // Runs after every change of the lines or of the mark.
    std::function<void()> OnChange;

private:
    void Changed();

    base::TStringList lines_;
    bool modified_ = false;
};
