/*
 * Keeps a field's text, storing a new one before OnChange runs, and drops values that repeat the
 * placeholder.
 */
#include "app/Edit.h"

#include "base/TextUtil.h"

void TEdit::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (OnChange) OnChange();
}

std::string TEdit::ValueOf(const std::string& text) const {
    if (!Placeholder.empty() && base::Trim(text) == base::Trim(Placeholder)) return std::string();
    return text;
}
