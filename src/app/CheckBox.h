#pragma once
// A check box of a window model.
#include <functional>

class TCheckBox {
public:
    explicit TCheckBox(bool checked) : checked_(checked) {}
    TCheckBox(const TCheckBox&) = delete;
    TCheckBox& operator=(const TCheckBox&) = delete;

    bool Checked() const noexcept { return checked_; }
    // OnChange runs only when the state really changes.
    void SetChecked(bool checked) {
        if (checked == checked_) return;
        checked_ = checked;
        if (OnChange) OnChange();
    }

    std::function<void()> OnChange;

private:
    bool checked_;
};
