/*
 * Tells the tests that this platform does not run the system's Python directly.
 */
#include "support/SystemPython.h"

namespace support {

bool SystemPythonRuns() { return false; }

}  // namespace support
