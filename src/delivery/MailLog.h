#pragma once
// The delivery log maillog.txt: one line per outcome, CR LF, in the system's code page.
#include <string>

namespace delivery {

// Appends Text and CR LF, creating the file when it is missing. Raises EInOutError.
void AppendLogLine(const std::string& Path, const std::string& Text);

}  // namespace delivery
