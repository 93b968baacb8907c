#pragma once
// Starting the program at the next logon: a desktop entry in the XDG autostart folders.
#include <string>
#include <vector>

#include "base/Exception.h"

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
    // The same with arguments after it; a store that cannot keep arguments raises.
    virtual void Write(const std::string& name, const std::string& executablePath,
                       const std::vector<std::string>& arguments) {
        if (!arguments.empty()) throw base::Exception("The autostart entry " + name + " cannot carry arguments");
        Write(name, executablePath);
    }
    // Removes the value wherever it is; raises base::Exception when one stays.
    virtual void Remove(const std::string& name) = 0;
};

// The value Name is the file Name.desktop; the machine-wide folder first.
class XdgAutostart final : public AutostartStore {
public:
    explicit XdgAutostart(AutostartFolders folders = SystemAutostartFolders()) : folders_(std::move(folders)) {}
    bool Has(const std::string& name) const override;
    void Write(const std::string& name, const std::string& executablePath) override;
    void Write(const std::string& name, const std::string& executablePath,
               const std::vector<std::string>& arguments) override;
    void Remove(const std::string& name) override;

    // The entry's full text; each argument stays one argument.
    static std::string DesktopEntry(const std::string& name, const std::string& executablePath,
                                    const std::vector<std::string>& arguments = {});

private:
    AutostartFolders folders_;
};

}  // namespace platform
