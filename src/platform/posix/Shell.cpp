#include "platform/Shell.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SystemText.h"
#include "platform/posix/Retry.h"

namespace platform {

namespace {

class PosixShell final : public Shell {
public:
    void OpenWebAddress(const std::string& address) override {
        // The argument vector is ready before the fork: the child only execs.
        std::string program = "xdg-open";
        std::string argument = ToSystemText(address);
        char* const argv[] = {program.data(), argument.data(), nullptr};
        const pid_t child = fork();
        if (child < 0) return;
        if (child == 0) {
            // A grandchild runs the opener, so it is never left as a zombie of ours, however
            // long the browser it starts stays open.
            setsid();
            const pid_t opener = fork();
            if (opener == 0) {
                execvp(argv[0], argv);
                _exit(127);
            }
            _exit(0);
        }
        posix::RetryInterrupted([&] { return waitpid(child, nullptr, 0); });
    }
};

}  // namespace

Shell& SystemShell() {
    static PosixShell shell;
    return shell;
}

}  // namespace platform
