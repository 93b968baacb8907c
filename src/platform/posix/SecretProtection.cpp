/*
 * Seals a secret into text that opens again only under the same machine identity. ProtectSecret
 * derives a key from that identity, encrypts with AES-256-GCM under a fresh nonce, and returns the
 * prefix plus base64 of nonce, ciphertext and tag; OpenSecret undoes these steps in reverse. The
 * key is derived anew on each call and never stored. Sealing reports failure by throwing, opening
 * by a default-made OpenedSecret.
 */
#include "platform/posix/MachineSecret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "base/Exception.h"

namespace platform {
namespace {

// GCM takes a 12-byte nonce by default, so Seal and Open set no nonce length; another size here
// would need that extra call.
constexpr std::size_t KeyBytes = 32, NonceBytes = 12, TagBytes = 16;
// Both strings feed the key derivation: a change to either gives another key, and values already
// stored no longer open.
constexpr std::string_view KdfSalt = "Delvorin machine-bound secret";
constexpr std::string_view KdfInfo = "SMTP password, AES-256-GCM, v1";

// Key material that is wiped when it goes.
struct Key {
    std::array<unsigned char, KeyBytes> bytes{};
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CleansedBytes {
    std::vector<unsigned char> bytes;
    ~CleansedBytes() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const noexcept { EVP_PKEY_CTX_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::optional<std::string> ReadId(const char* path) {
    std::ifstream in(path);
    std::string id;
    // Reading one word leaves out the file's trailing newline, which would otherwise become part
    // of the key material.
    if (!(in >> id) || id.empty()) return std::nullopt;
    return id;
}

class FileMachineIdentity final : public MachineIdentity {
public:
    std::optional<std::string> MachineId() const override {
        if (auto id = ReadId("/etc/machine-id")) return id;
        return ReadId("/var/lib/dbus/machine-id");
    }
};

bool DeriveKey(const std::string& machineId, Key& key) {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    std::size_t length = key.bytes.size();
    // The chain stops at the first failing step, a null context included. length goes in as the
    // buffer's size and comes back as the bytes written.
    return ctx && EVP_PKEY_derive_init(ctx.get()) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), Bytes(KdfSalt), static_cast<int>(KdfSalt.size())) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), Bytes(machineId), static_cast<int>(machineId.size())) > 0 &&
           EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), Bytes(KdfInfo), static_cast<int>(KdfInfo.size())) > 0 &&
           EVP_PKEY_derive(ctx.get(), key.bytes.data(), &length) > 0 && length == key.bytes.size();
}

std::optional<Key> MachineKey(const MachineIdentity& identity) {
    const auto id = identity.MachineId();
    if (!id || id->empty()) return std::nullopt;
    Key key;
    if (!DeriveKey(*id, key)) return std::nullopt;
    return key;
}

std::string Base64(const std::vector<unsigned char>& bytes) {
    // Four characters for every three bytes begun: 36 bytes give 48, 37 give 52. EVP_EncodeBlock
    // also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), Bytes(text), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes. 28 bytes are stored as 40 characters ending in
    // "==": n is 30, and taking off 2 restores 28.
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

// The prefix is authenticated too, so a sealed value cannot be passed off under another version.
bool Seal(const Key& key, std::string_view clear, const unsigned char* nonce, unsigned char* out, unsigned char* tag) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0, final = 0;
    // A null output feeds the prefix in as authenticated data only. The second update overwrites n
    // with the ciphertext's length, and the tag can be fetched only after the final step.
    return ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) > 0 &&
           EVP_EncryptUpdate(ctx.get(), nullptr, &n, Bytes(ProtectedSecretPrefix),
                             static_cast<int>(ProtectedSecretPrefix.size())) > 0 &&
           EVP_EncryptUpdate(ctx.get(), out, &n, Bytes(clear), static_cast<int>(clear.size())) > 0 &&
           EVP_EncryptFinal_ex(ctx.get(), out + n, &final) > 0 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes), tag) > 0;
}

bool Open(const Key& key, const std::vector<unsigned char>& sealed, CleansedBytes& clear) {
    const std::size_t textBytes = sealed.size() - NonceBytes - TagBytes;
    const unsigned char* nonce = sealed.data();
    const unsigned char* text = nonce + NonceBytes;
    std::array<unsigned char, TagBytes> tag{};
    std::copy(text + textBytes, text + textBytes + TagBytes, tag.begin());
    // The extra byte keeps data() non-null for an empty text, since a null output would mean
    // authenticated data; the resize below drops it.
    clear.bytes.assign(textBytes + 1, 0);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0, final = 0;
    // Must mirror Seal, prefix first. The tag is set before the final step because that step
    // compares it, and fails if the key, prefix, nonce or text differ.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) > 0 &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &n, Bytes(ProtectedSecretPrefix),
                                      static_cast<int>(ProtectedSecretPrefix.size())) > 0 &&
                    EVP_DecryptUpdate(ctx.get(), clear.bytes.data(), &n, text, static_cast<int>(textBytes)) > 0 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes), tag.data()) > 0 &&
                    EVP_DecryptFinal_ex(ctx.get(), clear.bytes.data() + n, &final) > 0;
    // Decrypted bytes are written before the tag is checked, so a failure hands back none of them.
    clear.bytes.resize(ok ? textBytes : 0);
    return ok;
}

}  // namespace

const MachineIdentity& SystemMachineIdentity() {
    static const FileMachineIdentity identity;
    return identity;
}

bool IsProtectedSecret(std::string_view stored) { return stored.substr(0, ProtectedSecretPrefix.size()) == ProtectedSecretPrefix; }

std::string ProtectSecret(std::string_view clear, const MachineIdentity& identity) {
    const auto key = MachineKey(identity);
    if (!key) throw base::Exception("The password cannot be protected: this machine has no identity");
    // Layout: nonce, ciphertext, tag. An 8-byte secret takes 12 + 8 + 16 = 36 bytes, 48 characters
    // in base64, 57 with the prefix.
    std::vector<unsigned char> sealed(NonceBytes + clear.size() + TagBytes);
    unsigned char* nonce = sealed.data();
    if (RAND_bytes(nonce, static_cast<int>(NonceBytes)) != 1 ||
        !Seal(*key, clear, nonce, nonce + NonceBytes, nonce + NonceBytes + clear.size())) {
        throw base::Exception("The password cannot be protected");
    }
    return std::string(ProtectedSecretPrefix) + Base64(sealed);
}

OpenedSecret OpenSecret(std::string_view stored, const MachineIdentity& identity) {
    // A value without the prefix counts as stored in clear and is returned unchanged.
    if (!IsProtectedSecret(stored)) return {SecretState::Plain, std::string(stored)};
    const auto sealed = FromBase64(stored.substr(ProtectedSecretPrefix.size()));
    // Open subtracts both sizes from the unsigned length, which would wrap for anything under 28
    // bytes.
    if (!sealed || sealed->size() < NonceBytes + TagBytes) return {};
    const auto key = MachineKey(identity);
    if (!key) return {};
    CleansedBytes clear;
    if (!Open(*key, *sealed, clear)) return {};
    return {SecretState::Opened, std::string(clear.bytes.begin(), clear.bytes.end())};
}

std::string RevealSecret(std::string_view stored, const MachineIdentity& identity) {
    // The state is dropped here; a caller that must tell a failed opening from a plain value needs
    // OpenSecret.
    return OpenSecret(stored, identity).Text;
}

std::string ProtectSecret(std::string_view clear) { return ProtectSecret(clear, SystemMachineIdentity()); }
OpenedSecret OpenSecret(std::string_view stored) { return OpenSecret(stored, SystemMachineIdentity()); }
std::string RevealSecret(std::string_view stored) { return RevealSecret(stored, SystemMachineIdentity()); }

}  // namespace platform
