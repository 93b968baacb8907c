/*
 * Tells the tests that this platform can run the system's Python.
 */
#include "support/SystemPython.h"

namespace support {

bool SystemPythonRuns() { return true; }

}  // namespace support
