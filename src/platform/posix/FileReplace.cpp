#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "platform/posix/UniqueFd.h"

namespace platform {

using posix::WriteAll;

bool IsReadOnlyFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

Result<void> WriteInPlace(const std::string& path, const std::string& bytes) {
    posix::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.Valid()) return ErrnoError(errno);
    if (auto written = WriteAll(fd.Get(), bytes); !written) return written;
    return posix::Step(close(fd.Release()) != 0);
}

// A new file beside the old one, renamed over it, so that a full disk cannot leave half a file; it
// keeps the old file's mode and owner. Nothing when this way does not apply: no old file (nothing to
// lose), a link (written through), or a folder we may not create files in.
std::optional<Result<void>> WriteBeside(const std::string& path, const std::string& bytes) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string temp = path + ".XXXXXX";
    posix::UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.Valid()) return std::nullopt;
    // Only the administrator may give a file away; an owner writing its own file needs not.
    [[maybe_unused]] const int owned = fchown(fd.Get(), st.st_uid, st.st_gid);
    return posix::ReplaceByRename(std::move(fd), temp, path, st.st_mode & 07777, bytes);
}

}  // namespace

Result<void> ReplaceFileContents(const std::string& path, const std::string& bytes) {
    if (auto written = WriteBeside(path, bytes)) return *written;
    return WriteInPlace(path, bytes);
}

}  // namespace platform
