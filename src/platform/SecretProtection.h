#pragma once
// The stored form of a secret (the SMTP password): sealed under a key bound to this machine, so
// any user of the machine can read it back and no other machine can. A protected value starts
// with a prefix of its own, which tells it from a plain one.
#include <string>
#include <string_view>

namespace platform {

bool IsProtectedSecret(std::string_view stored);

// Raises base::Exception when the secret cannot be sealed, since it must not be written in the clear.
std::string ProtectSecret(std::string_view clear);

enum class SecretState {
    Plain,        // not protected: the value is the secret itself
    Opened,       // protected on this machine and intact
    NotOpenable,  // protected elsewhere, damaged, or no key here
};

struct OpenedSecret {
    SecretState State = SecretState::NotOpenable;
    std::string Text;  // empty unless Plain or Opened
};

OpenedSecret OpenSecret(std::string_view stored);

// The secret as a field shows it: a plain value as it is, a protected one opened, or empty text.
std::string RevealSecret(std::string_view stored);

}  // namespace platform
