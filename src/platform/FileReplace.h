#pragma once
// Whole-file writes of the settings: a new file beside the old one put in its place, so that a
// full disk or a crash cannot leave half a file.
#include <string>

#include "platform/SysError.h"

namespace platform {

// A file without any write right is read-only, for its owner and the administrator alike.
bool IsReadOnlyFile(const std::string& path);
// The file's whole content becomes bytes.
Result<void> ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace platform
