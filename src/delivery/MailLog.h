#pragma once
// The delivery log maillog.txt: one line per outcome, CR LF, in the system's code page.
#include <cstdint>
#include <string>

#include "base/StringList.h"

namespace delivery {

// Appends Text and CR LF, creating the file when it is missing. Raises EInOutError.
void AppendLogLine(const std::string& Path, const std::string& Text);

// The log's last lines in the file's order, so the newest is last: those that begin within its last
// MaxBytes bytes; Cut says whether older lines were left out (the file grows for the life of an
// installation). None when there is no log yet. The file is only read. Raises EFOpenError when it
// is there but cannot be read.
struct LogTail {
    base::TStringList Lines;
    bool Cut = false;
};
LogTail ReadLogTail(const std::string& Path, std::int64_t MaxBytes);

}  // namespace delivery
