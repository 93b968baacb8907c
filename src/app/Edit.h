#pragma once
// A one-line text field of a window model.
#include <functional>
#include <string>
#include <utility>

class TEdit {
public:
    explicit TEdit(std::string designText = std::string(), std::string hint = std::string(),
                   std::string placeholder = std::string())
        : Hint(std::move(hint)), Placeholder(std::move(placeholder)), text_(std::move(designText)) {}
    TEdit(const TEdit&) = delete;
    TEdit& operator=(const TEdit&) = delete;

    const std::string& Text() const noexcept { return text_; }
    // OnChange runs only when the text really changes.
    void SetText(std::string text);

    std::function<void()> OnChange;
    const std::string Hint;  // shown when the pointer rests on the field; empty: none
    // Shown grey in the field while it is empty; never its value. Empty: none.
    const std::string Placeholder;
    // The text, or empty when it only repeats the placeholder (as files of older versions hold it).
    std::string ValueOf(const std::string& text) const;

private:
    std::string text_;
};
