#include "platform/posix/XdgAutostart.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/Exception.h"
#include "platform/SysError.h"
#include "platform/SystemText.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

std::string EntryPath(const std::string& folder, const std::string& name) { return folder + "/" + name + ".desktop"; }

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Through a temporary file and a rename, so that a logon never sees half an entry.
Result<void> WriteEntry(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string target = EntryPath(folder, name);
    std::string temp = folder + "/." + name + ".desktop.XXXXXX";
    posix::UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.Valid()) return ErrnoError(errno);
    return posix::ReplaceByRename(std::move(fd), temp, target, 0644, text);
}

// "folder: reason", the folder as program text, for the message of a refusal.
std::string Refusal(const std::string& folder, const SysError& error) {
    return FromSystemText(folder) + ": " + error.Text;
}

// A relative or missing HOME is passed over for the password database; the result is empty when
// that has no answer either.
std::string HomeFolder(const char* home) {
    if (home != nullptr && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

}  // namespace

AutostartFolders AutostartFoldersFor(const char* xdgConfigHome, const char* home) {
    AutostartFolders folders;
    folders.MachineWide = "/etc/xdg/autostart";
    // A relative value is ignored as if unset, since it would depend on the current folder.
    if (xdgConfigHome != nullptr && *xdgConfigHome == '/') {
        folders.User = std::string(xdgConfigHome) + "/autostart";
    } else if (const std::string h = HomeFolder(home); !h.empty()) {
        folders.User = h + "/.config/autostart";
    }
    return folders;
}

AutostartFolders SystemAutostartFolders() { return AutostartFoldersFor(getenv("XDG_CONFIG_HOME"), getenv("HOME")); }

std::string DesktopStringValue(const std::string& path) {
    std::string value;
    for (char c : path) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

std::string DesktopExecArgument(const std::string& path) {
    // Inside the quotes ", `, $ and \ take a backslash; then the value's own escapes double every
    // backslash and name the control characters; % stands for itself only doubled.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : DesktopStringValue(quoted)) {
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

std::string XdgAutostart::DesktopEntry(const std::string& name, const std::string& executablePath,
                                       const std::vector<std::string>& arguments) {
    std::string exec = DesktopExecArgument(executablePath);
    for (const std::string& argument : arguments) {
        exec += ' ';
        exec += DesktopExecArgument(argument);
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + "\n"
           "TryExec=" + DesktopStringValue(executablePath) + "\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostart::Has(const std::string& name) const {
    return IsRegularFile(EntryPath(folders_.MachineWide, name)) ||
           (!folders_.User.empty() && IsRegularFile(EntryPath(folders_.User, name)));
}

void XdgAutostart::Write(const std::string& name, const std::string& executablePath) {
    Write(name, executablePath, {});
}

void XdgAutostart::Write(const std::string& name, const std::string& executablePath,
                         const std::vector<std::string>& arguments) {
    // The entry's text is UTF-8 like the file system's names.
    std::vector<std::string> systemArguments;
    for (const std::string& argument : arguments) systemArguments.push_back(ToSystemText(argument));
    const std::string text = DesktopEntry(name, ToSystemText(executablePath), systemArguments);
    const Result<void> machineWide = WriteEntry(folders_.MachineWide, name, text);
    if (machineWide) return;
    std::string why = Refusal(folders_.MachineWide, machineWide.Error());
    if (!folders_.User.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folders_.User, ignored);
        const Result<void> user = WriteEntry(folders_.User, name, text);
        if (user) return;
        why += "; " + Refusal(folders_.User, user.Error());
    }
    throw base::Exception("The autostart entry " + name + " cannot be written: " + why);
}

void XdgAutostart::Remove(const std::string& name) {
    std::string why;
    for (const std::string& folder : {folders_.MachineWide, folders_.User}) {
        if (folder.empty()) continue;
        const std::string path = EntryPath(folder, name);
        if (!IsRegularFile(path) || unlink(path.c_str()) == 0) continue;
        const int error = errno;
        if (error == ENOENT) continue;  // gone meanwhile: what Remove is for
        why += (why.empty() ? "" : "; ") + Refusal(folder, ErrnoError(error));
    }
    if (!why.empty()) throw base::Exception("The autostart entry " + name + " cannot be removed: " + why);
}

}  // namespace platform

namespace platform {

std::shared_ptr<AutostartStore> SystemAutostart() { return std::make_shared<XdgAutostart>(); }

}  // namespace platform
