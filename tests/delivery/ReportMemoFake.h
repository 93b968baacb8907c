/*
 * Keeps the letter's lines and its modified mark in public fields that tests can read directly.
 * Clearing or replacing the text resets the mark, while adding or inserting a line sets it, so the
 * order of calls decides its final state.
 */
#pragma once
// A letter memo for tests of the delivery pieces, without the window.
#include "delivery/ReportMemo.h"

namespace deliverytest {

class Memo final : public delivery::ReportMemo {
public:
    const base::TStringList& Lines() const override { return lines; }
    bool Modified() const override { return modified; }
    void Clear() override {
        lines.Clear();
        modified = false;
    }
    void SetText(std::string_view text) override {
        lines.SetText(text);
        modified = false;
    }
    void Add(std::string line) override {
        lines.Add(std::move(line));
        modified = true;
    }
    void Insert(int index, std::string line) override {
        lines.Insert(index, std::move(line));
        modified = true;
    }

    base::TStringList lines;
    bool modified = false;
};

}  // namespace deliverytest
