#pragma once
// The protection under an identity of the caller's choice, so that a test can seal a secret as
// another machine would. The program itself uses the machine's own identity, the empty one.
#include <string_view>

#include "platform/SecretProtection.h"

namespace platform {

std::string ProtectSecretAs(std::string_view identity, std::string_view clear);
OpenedSecret OpenSecretAs(std::string_view identity, std::string_view stored);

}  // namespace platform
