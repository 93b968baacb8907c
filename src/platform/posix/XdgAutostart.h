#pragma once
// The autostart store of a Linux desktop: a desktop entry in the XDG autostart folders.
#include <string>
#include <vector>

#include "platform/Autostart.h"

namespace platform {

struct AutostartFolders {
    std::string MachineWide;  // every user's logon
    std::string User;         // the current user's, when the machine-wide one cannot be written
};

// /etc/xdg/autostart, and $XDG_CONFIG_HOME/autostart (an absolute value only) else ~/.config/autostart.
AutostartFolders SystemAutostartFolders();
AutostartFolders AutostartFoldersFor(const char* xdgConfigHome, const char* home);

// A path as one argument of a desktop entry's Exec key: quoted, and escaped for the key's value.
std::string DesktopExecArgument(const std::string& path);
// A path as the whole value of a plain string key such as TryExec: escaped, not quoted.
std::string DesktopStringValue(const std::string& path);

// The value Name is the file Name.desktop; the machine-wide folder first.
class XdgAutostart final : public AutostartStore {
public:
    explicit XdgAutostart(AutostartFolders folders = SystemAutostartFolders()) : folders_(std::move(folders)) {}
    bool Has(const std::string& name) const override;
    void Write(const std::string& name, const std::string& executablePath) override;
    void Write(const std::string& name, const std::string& executablePath,
               const std::vector<std::string>& arguments) override;
    void Remove(const std::string& name) override;

    // The entry's full text; each argument stays one argument. TryExec names the executable, so
    // that a desktop skips the entry once the program has been uninstalled.
    static std::string DesktopEntry(const std::string& name, const std::string& executablePath,
                                    const std::vector<std::string>& arguments = {});

private:
    AutostartFolders folders_;
};

}  // namespace platform
