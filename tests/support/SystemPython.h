#pragma once
// Debian's Python, which reads what we write in the tests that check our output with an
// independent reader. A Windows program under Wine cannot start a Linux program, so there those
// checks are left to the Linux build, which writes the same bytes.
#include <gtest/gtest.h>

namespace support {

bool SystemPythonRuns();

}  // namespace support

#define DELVORIN_SKIP_WITHOUT_SYSTEM_PYTHON()                                                          \
    if (!support::SystemPythonRuns())                                                                 \
    GTEST_SKIP() << "Debian's Python cannot be started from a Windows program under Wine; the Linux " \
                    "build runs this check on the same bytes"
