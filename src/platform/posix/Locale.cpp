/*
 * Takes the locale from the first of three environment variables that is set and not empty.
 */
#include "platform/Locale.h"

#include <cstdlib>

namespace platform {

LocaleInfo SystemLocale() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return LocaleFromName(value);
    }
    return LocaleInfo{};
}

}  // namespace platform
