/*
 * Keeps the letter's lines together with their modified mark and updates them before OnChange
 * runs, so a listener sees the finished state. SetText and Clear drop the mark; TypeText, Add and
 * Insert set it.
 */
#include "app/Memo.h"

TMemo::TMemo() { lines_.Add(std::string()); }

void TMemo::SetModified(bool modified) {
    // An unchanged mark raises no OnChange, so a listener that sets the same mark again causes no
    // endless calls.
    if (modified == modified_) return;
    modified_ = modified;
    Changed();
}

void TMemo::Clear() {
    lines_.Clear();
    modified_ = false;
    Changed();
}

void TMemo::SetText(std::string_view text) {
    lines_.SetText(text);
    modified_ = false;
    Changed();
}

void TMemo::Add(std::string line) {
    lines_.Add(std::move(line));
    modified_ = true;
    Changed();
}

void TMemo::Insert(int index, std::string line) {
    lines_.Insert(index, std::move(line));
    modified_ = true;
    Changed();
}

void TMemo::TypeText(std::string_view text) {
    lines_.SetText(text);
    modified_ = true;
    Changed();
}

void TMemo::Changed() {
    if (OnChange) OnChange();
}
