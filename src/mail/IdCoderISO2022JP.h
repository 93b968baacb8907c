#pragma once
// One line of the Japanese Windows code page (Shift_JIS with single-byte katakana) as ISO-2022-JP.
#include <string>
#include <string_view>

// ASCII passes; double-byte characters and the katakana (made full-width, with a following sound
// mark merged where the combined character exists) go between ESC "$B" and ESC "(B". A byte that
// starts no character with a JIS X 0208 code (a stray or cut-off byte, a lead byte from 0xF0 on)
// becomes "?".
std::string ConvertToISO2022JP(std::string_view text);
