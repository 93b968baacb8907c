#include "platform/win32/RunKeyAutostart.h"

#include <windows.h>

#include "base/Exception.h"
#include "platform/SysError.h"
#include "platform/win32/Win32Error.h"

namespace platform {

namespace {

constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKeyHandle {
public:
    RunKeyHandle(HKEY root, REGSAM access) : status_(RegOpenKeyExA(root, RunKey, 0, access, &key_)) {
        if (status_ != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RunKeyHandle() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RunKeyHandle(const RunKeyHandle&) = delete;
    RunKeyHandle& operator=(const RunKeyHandle&) = delete;
    HKEY Get() const { return key_; }
    // Why the key did not open; the registry functions return their error rather than set it.
    LONG Status() const { return status_; }

private:
    HKEY key_ = nullptr;
    LONG status_;
};

Result<void> Done(LONG status) {
    if (status == ERROR_SUCCESS) return {};
    return win32::Win32Error(static_cast<unsigned long>(status));
}

bool HasValue(HKEY root, const std::string& name) {
    const RunKeyHandle key(root, KEY_QUERY_VALUE);
    return key.Get() != nullptr && RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

Result<void> WriteValue(HKEY root, const std::string& name, const std::string& data) {
    const RunKeyHandle key(root, KEY_SET_VALUE);
    if (key.Get() == nullptr) return Done(key.Status());
    return Done(RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                               static_cast<DWORD>(data.size() + 1)));
}

// Done when the value is gone afterwards, also when it was never there.
Result<void> RemoveValue(HKEY root, const std::string& name) {
    if (!HasValue(root, name)) return {};
    const RunKeyHandle key(root, KEY_SET_VALUE);
    if (key.Get() == nullptr) return Done(key.Status());
    const LONG status = RegDeleteValueA(key.Get(), name.c_str());
    return Done(status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status);
}

// "which key: reason" for the message of a refusal.
std::string Refusal(const char* which, const SysError& error) { return std::string(which) + ": " + error.Text; }

// The machine's Run value, else the user's one: an engineer without administrator rights cannot
// write under HKEY_LOCAL_MACHINE.
class RunKeyAutostart final : public AutostartStore {
public:
    RunKeyAutostart(HKEY machine, HKEY user) : machine_(machine), user_(user) {}

    bool Has(const std::string& name) const override { return HasValue(machine_, name) || HasValue(user_, name); }

    void Write(const std::string& name, const std::string& executablePath) override {
        // Quoted, so that a path with blanks starts the program and not a prefix of it.
        const std::string command = "\"" + executablePath + "\"";
        const Result<void> machine = WriteValue(machine_, name, command);
        if (machine) return;
        const Result<void> user = WriteValue(user_, name, command);
        if (user) return;
        throw base::Exception("Unable to write the autostart value " + name + ": " +
                              Refusal("machine key", machine.Error()) + "; " + Refusal("user key", user.Error()));
    }

    void Remove(const std::string& name) override {
        const Result<void> machine = RemoveValue(machine_, name);
        const Result<void> user = RemoveValue(user_, name);
        if (machine && user) return;
        std::string why;
        if (!machine) why = Refusal("machine key", machine.Error());
        if (!user) why += (why.empty() ? "" : "; ") + Refusal("user key", user.Error());
        throw base::Exception("Unable to remove the autostart value " + name + ": " + why);
    }

private:
    HKEY machine_;
    HKEY user_;
};

}  // namespace

std::shared_ptr<AutostartStore> RunKeyAutostartUnder(HKEY machine, HKEY user) {
    return std::make_shared<RunKeyAutostart>(machine, user);
}

std::shared_ptr<AutostartStore> SystemAutostart() { return RunKeyAutostartUnder(HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER); }

}  // namespace platform
