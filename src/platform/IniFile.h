#pragma once
// Settings in an INI file: [Section] and Key=Value lines in the system's code page.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/Exception.h"

namespace platform {

// A write that could not be made: "Unable to write to " and the file's path.
class EIniFileException : public base::Exception {
public:
    using base::Exception::Exception;
};

class TIniFile {
public:
    // A value is read through a buffer of this size, so at most one byte less comes back.
    static constexpr std::size_t ValueBufferSize = 2048;

    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const noexcept { return fileName_; }

    // Names match without regard to letter case and blanks around them. The value comes without its
    // surrounding blanks and one pair of matching quotes; a missing key (or file) gives the default,
    // less its end blanks.
    std::string ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue) const;

    // Changes only the key's line; a new key goes to the end of its section, a new section to the end
    // of the file, which is created when missing. Raises EIniFileException.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);

private:
    std::string fileName_;
};

}  // namespace platform
