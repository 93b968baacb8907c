#pragma once
// The stored form of a secret (the SMTP password): authenticated encryption under a key bound to this
// machine, so any user of the machine can read it back and no other machine can.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the machine's identity comes from; tests give their own.
class MachineIdentity {
public:
    virtual ~MachineIdentity() = default;
    // Nothing when the machine has no identity to bind a key to.
    virtual std::optional<std::string> MachineId() const = 0;
};

// /etc/machine-id, else /var/lib/dbus/machine-id.
const MachineIdentity& SystemMachineIdentity();

// Tells a protected value from a plain one.
constexpr std::string_view ProtectedSecretPrefix = "dvlprot1:";

bool IsProtectedSecret(std::string_view stored);

// Text: the prefix and the sealed bytes in base64. Raises base::Exception when the machine has no
// identity, since the secret must not be written in the clear.
std::string ProtectSecret(std::string_view clear, const MachineIdentity& identity = SystemMachineIdentity());

enum class SecretState {
    Plain,        // not protected: the value is the secret itself
    Opened,       // protected on this machine and intact
    NotOpenable,  // protected elsewhere, damaged, or no identity here
};

struct OpenedSecret {
    SecretState State = SecretState::NotOpenable;
    std::string Text;  // empty unless Plain or Opened
};

OpenedSecret OpenSecret(std::string_view stored, const MachineIdentity& identity = SystemMachineIdentity());

// The secret as a field shows it: a plain value as it is, a protected one opened, or empty text.
std::string RevealSecret(std::string_view stored, const MachineIdentity& identity = SystemMachineIdentity());

}  // namespace platform
