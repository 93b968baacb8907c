#pragma once
// The delivery log maillog.txt: one line per outcome, CR LF, in the system's code page.
#include <string>

#include "base/StringList.h"

namespace delivery {

// Appends Text and CR LF, creating the file when it is missing. Raises EInOutError.
void AppendLogLine(const std::string& Path, const std::string& Text);

// The log's lines in the file's order, so the newest is last; none when there is no log yet. The
// file is only read. Raises EFOpenError when it is there but cannot be read.
base::TStringList ReadLogLines(const std::string& Path);

}  // namespace delivery
