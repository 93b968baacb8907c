#pragma once
// A one-line text field of a window model.
#include <functional>
#include <string>
#include <utility>

class TEdit {
public:
    explicit TEdit(std::string designText = std::string()) : text_(std::move(designText)) {}
    TEdit(const TEdit&) = delete;
    TEdit& operator=(const TEdit&) = delete;

    const std::string& Text() const noexcept { return text_; }
    // OnChange runs only when the text really changes.
    void SetText(std::string text);

    std::function<void()> OnChange;

private:
    std::string text_;
};
