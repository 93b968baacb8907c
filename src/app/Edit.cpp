/*
 * Stores changed text before OnChange runs, so the handler reads the new value.
 */
#include "app/Edit.h"

void TEdit::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (OnChange) OnChange();
}
