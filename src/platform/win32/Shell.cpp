/*
 * Has Windows open a web address with whatever program is registered for it, using the shell's
 * "open" verb and one shared object.
 */
#include "platform/Shell.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace {

class WindowsShell final : public Shell {
public:
    void OpenWebAddress(const std::string& address) override {
        ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
};

}  // namespace

Shell& SystemShell() {
    static WindowsShell shell;
    return shell;
}

}  // namespace platform
