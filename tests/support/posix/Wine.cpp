/*
 * Answers no, as a POSIX build does not run under Wine.
 */
#include "support/Wine.h"

namespace support {

bool RunningUnderWine() { return false; }

}  // namespace support
