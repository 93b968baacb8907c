/*
 * Fixes the code page at 1251 and leaves the work to the general converters.
 */
#include "base/CodePage1251.h"

#include "base/CodePages.h"

namespace base {

std::string Cp1251ToUtf8(std::string_view bytes) { return CodePageToUtf8(1251, bytes); }

std::string Utf8ToCp1251(std::string_view utf8) { return Utf8ToCodePage(1251, utf8); }

}  // namespace base
