/*
 * Reads the test process's own threads, open descriptors and peak memory from /proc and getrusage.
 */
#include <dirent.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/LoopbackListeners.h"

namespace testsupport {

int ProcessThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

int OpenHandleCount() {
    int n = 0;
    // The folder being listed is itself open, so its descriptor is in the count; compare counts
    // with each other.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB already.
    return usage.ru_maxrss;
}

}  // namespace testsupport
