#!/usr/bin/env bash
# The windows at each density a monitor commonly has: the prefix's LogPixels set before each run
# of the density tests (a program reads it when it starts), and set back to 96 at the end, since
# the other desktop tests share the prefix.
# Run by wine_desktop.sh: dpi.sh TESTS.exe
set -euo pipefail
tests=$1
set_dpi() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
}
trap 'set_dpi 96' EXIT
status=0
for dpi in 96 120 144 192; do
  set_dpi "$dpi"
  echo "== $dpi dots per inch"
  DELVORIN_EXPECTED_DPI=$dpi "$WINE" "$tests" --gtest_filter='DpiTest.*' || status=1
done
exit "$status"
