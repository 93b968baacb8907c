#include "app/UserDialogs.h"

std::string ErrorDisplayText(const std::string& message) {
    // Bytes compare unsigned, so a message ending in a Cyrillic letter gets its full stop too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}
