#pragma once
// The desktop's opener of web addresses; tests give their own.
#include <string>

namespace platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Hands the address to the desktop's default opener and returns at once; the outcome is
    // not reported, since nothing waits for the browser.
    virtual void OpenWebAddress(const std::string& address) = 0;
};

// The machine's opener (xdg-open on Linux), run without a shell.
Shell& SystemShell();

}  // namespace platform
