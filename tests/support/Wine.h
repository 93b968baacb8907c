#pragma once
// Whether this program runs under Wine rather than on Windows itself. A few behaviours of Wine
// differ from Windows; the tests that meet them say so when they skip.
namespace support {

bool RunningUnderWine();

}  // namespace support
