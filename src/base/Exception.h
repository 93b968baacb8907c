#pragma once
// The exception base of the whole program: every error carries its message text.
#include <exception>
#include <string>
#include <utility>

namespace base {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file that cannot be opened ("Cannot open file \"path\". reason").
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A failed read, write or close of a text file.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A text that does not convert to a value (a date, a number).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A list index outside the list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A stream that cannot do what was asked (a short read, a seek it cannot make).
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace base

// The mail stack's exception root; every error of the mail, coding and transport layers derives from it.
class EIdException : public base::Exception {
public:
    using base::Exception::Exception;
};
