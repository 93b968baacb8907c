#pragma once
// Starting the program at the next logon: a desktop entry in the XDG autostart folders.
#include <string>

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

class AutostartStore {
public:
    virtual ~AutostartStore() = default;
    // Whether the value is present in either place.
    virtual bool Has(const std::string& name) const = 0;
    // Starts the executable at the next logon; raises base::Exception when neither place takes it.
    virtual void Write(const std::string& name, const std::string& executablePath) = 0;
    // Removes the value wherever it is; raises base::Exception when one stays.
    virtual void Remove(const std::string& name) = 0;
};

// The value Name is the file Name.desktop; the machine-wide folder first.
class XdgAutostart final : public AutostartStore {
public:
    explicit XdgAutostart(AutostartFolders folders = SystemAutostartFolders()) : folders_(std::move(folders)) {}
    bool Has(const std::string& name) const override;
    void Write(const std::string& name, const std::string& executablePath) override;
    void Remove(const std::string& name) override;

    // The entry's full text.
    static std::string DesktopEntry(const std::string& name, const std::string& executablePath);

private:
    AutostartFolders folders_;
};

}  // namespace platform
