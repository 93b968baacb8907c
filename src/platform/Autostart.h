#pragma once
// Starting the program at the next logon: a machine-wide entry, else the current user's.
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace platform {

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

// The system's own store (the XDG autostart folders on Linux, the Run keys on Windows).
std::shared_ptr<AutostartStore> SystemAutostart();

}  // namespace platform
