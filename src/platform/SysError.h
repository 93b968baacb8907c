#pragma once
// What every facility here reports when the system refused: the system's own code (errno on Linux,
// the Win32 or Winsock number on Windows) and its reason as program text, so that no caller has to
// know which numbering a code is in to put it into words.
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct SysError {
    int Code = 0;
    std::string Text;

    bool operator==(const SysError&) const = default;
};

// A C runtime error number (errno) with the system's reason for it.
SysError ErrnoError(int code);

// A value, or the error that stood in its way.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(SysError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    const T& Value() const { return std::get<0>(state_); }
    T& Value() { return std::get<0>(state_); }
    const SysError& Error() const { return std::get<1>(state_); }

private:
    std::variant<T, SysError> state_;
};

// Done, or the error that stopped it.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(SysError error) : error_(std::move(error)), failed_(true) {}

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    const SysError& Error() const { return error_; }

private:
    SysError error_;
    bool failed_ = false;
};

}  // namespace platform
