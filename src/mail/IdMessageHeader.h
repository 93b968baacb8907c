#pragma once
// The header block of a message, in the order the fields are set.
#include <memory>
#include <string>
#include <string_view>

#include "mail/IdHeaderList.h"

class TIdMessage;

// Counts the parts, sets the multipart content type and returns a new list owned by the caller.
// Every line of it is a field or a continuation: a value that would break a line (CR, LF, NUL),
// or an extra or stored line that is neither, raises EIdMessageException naming what was refused.
std::unique_ptr<TIdHeaderList> BuildHeaderBlock(TIdMessage& message);

// Why a line cannot stand in a header: it holds CR, LF or NUL, holds nothing visible, or is neither
// a field nor (unless it comes first) a continuation. Empty when it can.
std::string HeaderLineFault(std::string_view line, bool first);
