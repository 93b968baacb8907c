#include "platform/win32/SecretIdentity.h"

#include <windows.h>
#include <dpapi.h>

#include <vector>

#include "base/Exception.h"
#include "base/TextUtil.h"

namespace platform {

namespace {

// The system's data protection, bound to this machine so that a run started for another user of
// the machine opens it too. The sealed bytes go into the settings file as hexadecimal digits.
constexpr std::string_view Prefix = "dvldpapi1:";

bool FromHex(std::string_view text, std::vector<unsigned char>& bytes) {
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = base::HexValue(text[i]), low = base::HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// Memory the protection functions hand back.
struct LocalBlob {
    // The system allocates this memory with LocalAlloc, hence LocalFree; it is wiped first because
    // it may hold the clear password.
    DATA_BLOB blob{0, nullptr};
    ~LocalBlob() {
        if (blob.pbData != nullptr) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

// The identity goes in as the protection's extra entropy: the machine's own identity is none.
struct Entropy {
    explicit Entropy(std::string_view identity)
        : blob{static_cast<DWORD>(identity.size()), reinterpret_cast<BYTE*>(const_cast<char*>(identity.data()))} {}
    DATA_BLOB* Get() { return blob.cbData == 0 ? nullptr : &blob; }
    DATA_BLOB blob;
};

}  // namespace

// substr shortens itself to the text, so a stored value shorter than the prefix simply compares
// unequal.
bool IsProtectedSecret(std::string_view stored) { return stored.substr(0, Prefix.size()) == Prefix; }

std::string ProtectSecretAs(std::string_view identity, std::string_view clear) {
    DATA_BLOB in{static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.data()))};
    Entropy entropy(identity);
    LocalBlob sealed;
    if (!CryptProtectData(&in, nullptr, entropy.Get(), nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &sealed.blob))
        throw base::Exception("The password cannot be protected");
    return std::string(Prefix) + base::LowerHex({sealed.blob.pbData, sealed.blob.cbData});
}

OpenedSecret OpenSecretAs(std::string_view identity, std::string_view stored) {
    if (!IsProtectedSecret(stored)) return {SecretState::Plain, std::string(stored)};
    std::vector<unsigned char> sealed;
    if (!FromHex(stored.substr(Prefix.size()), sealed) || sealed.empty()) return {};
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    Entropy entropy(identity);
    LocalBlob clear;
    if (!CryptUnprotectData(&in, nullptr, entropy.Get(), nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &clear.blob))
        return {};
    return {SecretState::Opened, std::string(reinterpret_cast<const char*>(clear.blob.pbData), clear.blob.cbData)};
}

std::string ProtectSecret(std::string_view clear) { return ProtectSecretAs({}, clear); }

OpenedSecret OpenSecret(std::string_view stored) { return OpenSecretAs({}, stored); }

std::string RevealSecret(std::string_view stored) { return OpenSecret(stored).Text; }

}  // namespace platform
