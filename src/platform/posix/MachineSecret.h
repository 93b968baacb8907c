#pragma once
// Linux has no machine-bound store of secrets, so the key is derived from the machine's identity
// and the secret sealed with authenticated encryption.
#include <optional>
#include <string>
#include <string_view>

#include "platform/SecretProtection.h"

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

constexpr std::string_view ProtectedSecretPrefix = "dvlprot1:";

// Text: the prefix and the sealed bytes in base64. Raises base::Exception when the machine has no identity.
std::string ProtectSecret(std::string_view clear, const MachineIdentity& identity);
OpenedSecret OpenSecret(std::string_view stored, const MachineIdentity& identity);
std::string RevealSecret(std::string_view stored, const MachineIdentity& identity);

}  // namespace platform
