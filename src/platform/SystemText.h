#pragma once
// Text between the program and the system. Inside the program text is in the run's working code
// page; the system speaks its own encoding (on Linux the locale's, UTF-8) in file names,
// environment values and its messages, so every such string is converted where it crosses.
#include <string>
#include <string_view>

namespace platform {

// The code page of the whole run: the one the mail is labelled with and the view converts typed
// text with. The user's locale's (Locale.h), unless set before its first use.
int WorkingCodePage();
void SetWorkingCodePage(int codePage);

// Program text to the system's encoding, and back.
std::string ToSystemText(std::string_view text);
std::string FromSystemText(std::string_view text);

// The system's reason for an error number (errno on Linux), in the locale's language, as program text.
std::string SystemErrorText(int error);

}  // namespace platform
