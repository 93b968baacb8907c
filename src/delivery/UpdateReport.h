#pragma once
// The update report LAST_REC.TXT turned into the letter text.
#include <string>

#include "delivery/ReportMemo.h"

namespace delivery {

// One success line when every line reports a correct update, else a warning line over the whole
// file. Raises EFOpenError when the file cannot be read; the memo is then left empty.
void LoadUpdateReport(const std::string& Path, ReportMemo& Memo);

}  // namespace delivery
