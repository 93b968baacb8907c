#include "platform/win32/RunKeyAutostart.h"

#include <windows.h>

#include "base/Exception.h"

namespace platform {

namespace {

constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKeyHandle {
public:
    RunKeyHandle(HKEY root, REGSAM access) {
        if (RegOpenKeyExA(root, RunKey, 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RunKeyHandle() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RunKeyHandle(const RunKeyHandle&) = delete;
    RunKeyHandle& operator=(const RunKeyHandle&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool HasValue(HKEY root, const std::string& name) {
    const RunKeyHandle key(root, KEY_QUERY_VALUE);
    return key.Get() != nullptr && RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool WriteValue(HKEY root, const std::string& name, const std::string& data) {
    const RunKeyHandle key(root, KEY_SET_VALUE);
    return key.Get() != nullptr &&
           RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
}

// True when the value is gone afterwards, also when it was never there.
bool RemoveValue(HKEY root, const std::string& name) {
    if (!HasValue(root, name)) return true;
    const RunKeyHandle key(root, KEY_SET_VALUE);
    return key.Get() != nullptr && RegDeleteValueA(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

// The machine's Run value, else the user's one: an engineer without administrator rights cannot
// write under HKEY_LOCAL_MACHINE.
class RunKeyAutostart final : public AutostartStore {
public:
    RunKeyAutostart(HKEY machine, HKEY user) : machine_(machine), user_(user) {}

    bool Has(const std::string& name) const override { return HasValue(machine_, name) || HasValue(user_, name); }

    void Write(const std::string& name, const std::string& executablePath) override {
        // Quoted, so that a path with blanks starts the program and not a prefix of it.
        const std::string command = "\"" + executablePath + "\"";
        if (WriteValue(machine_, name, command) || WriteValue(user_, name, command)) return;
        throw base::Exception("Unable to write the autostart value " + name);
    }

    void Remove(const std::string& name) override {
        const bool machine = RemoveValue(machine_, name);
        const bool user = RemoveValue(user_, name);
        if (!machine || !user) throw base::Exception("Unable to remove the autostart value " + name);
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
