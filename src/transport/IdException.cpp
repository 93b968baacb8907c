/*
 * Builds a socket error's message in a static function, usable without raising the exception.
 */
#include "transport/IdException.h"

EIdSocketError::EIdSocketError(const platform::SysError& error) : EIdException(MessageOf(error)), errorCode_(error.Code) {}

std::string EIdSocketError::MessageOf(const platform::SysError& error) {
    return "Socket Error # " + std::to_string(error.Code) + "\r\n" + error.Text;
}
