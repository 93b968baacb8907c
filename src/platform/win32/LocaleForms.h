#pragma once
// Windows writes its date and time forms in other letters than the program's: "dd.MM.yyyy",
// "H:mm:ss", "h:mm:ss tt". These give the program's "dd.mm.yyyy", "h:nn:ss", "h:nn:ss AMPM".
#include <string>

namespace platform {

std::string ShortDateFormOf(const std::string& windowsForm);
std::string LongTimeFormOf(const std::string& windowsForm);

}  // namespace platform
