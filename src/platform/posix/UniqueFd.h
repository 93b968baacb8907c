#pragma once
// A file descriptor closed with its owner.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/SysError.h"
#include "platform/posix/Retry.h"

namespace platform::posix {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    int Release() noexcept { return std::exchange(fd_, -1); }
    void Reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Writes all of bytes, going on after an interrupted or short write.
inline Result<void> WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = RetryInterrupted([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        // A write that takes nothing sets no errno: a full device, as far as the caller can tell.
        if (n < 0) return ErrnoError(errno);
        if (n == 0) return ErrnoError(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// The step's error when it failed (errno as the step left it), else whatever comes next.
inline Result<void> Step(bool failed) { return failed ? Result<void>(ErrnoError(errno)) : Result<void>(); }

// Gives the temporary file fd, made at temp, its mode and bytes and renames it over target, so
// that no reader sees half a file; the temporary goes when any step fails.
inline Result<void> ReplaceByRename(UniqueFd fd, const std::string& temp, const std::string& target, mode_t mode,
                                    const std::string& bytes) {
    Result<void> done = Step(fchmod(fd.Get(), mode) != 0);
    if (done) done = WriteAll(fd.Get(), bytes);
    if (done) done = Step(fsync(fd.Get()) != 0);
    if (done) done = Step(::close(fd.Release()) != 0);
    if (done) done = Step(::rename(temp.c_str(), target.c_str()) != 0);
    if (!done) ::unlink(temp.c_str());
    return done;
}

}  // namespace platform::posix
