#!/usr/bin/env bash
# The Wine prefix of the tests: "start PREFIX" makes it once (later runs reuse it) and keeps a Wine
# server running for the tests; "stop PREFIX" ends that server and whatever still runs in the prefix.
# The server's output goes to /dev/null: holding ctest's pipe, it would keep the test running.
set -euo pipefail
export WINEPREFIX=$2 WINEDEBUG=-all LC_ALL=C.UTF-8
case $1 in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      rm -rf "$WINEPREFIX"
      started=$(date +%s%N)
      wine wineboot --init </dev/null >/dev/null 2>&1
      echo "wine prefix made in $((($(date +%s%N) - started) / 1000000)) ms"
      wineserver -w  # the server wineboot started, gone a few seconds after it
    fi
    # Exit code 2: a server of this prefix runs already.
    wineserver -p30 </dev/null >/dev/null 2>&1 || [ $? -eq 2 ]
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
