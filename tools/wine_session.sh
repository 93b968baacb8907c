#!/usr/bin/env bash
# Starts or ends the Wine session the Windows test programs run in:
#   wine_session.sh start|stop WINE WINESERVER PREFIX
# Start makes the prefix when missing, keeps a server alive between programs (each program then
# starts in a fraction of a second) and brings up Wine's own services first, so the first test
# program does not wait for them. Everything Wine leaves running writes to /dev/null: a process
# that held ctest's pipe would hold up the test that started it.
set -euo pipefail
action=$1 wine=$2 wineserver=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# The locale of every test program (see cmake/Windows.cmake), so that Wine's services keep it too.
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 TZ=Europe/Moscow

case $action in
start)
  mkdir -p "$WINEPREFIX"
  # A second server start fails when one runs already; that one is what is wanted.
  "$wineserver" -p30 </dev/null >/dev/null 2>&1 || true
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  # Making a prefix restarts the server, without the delay.
  "$wineserver" -p30 </dev/null >/dev/null 2>&1 || true
  echo "Wine prefix ready: $WINEPREFIX"
  ;;
stop)
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop WINE WINESERVER PREFIX" >&2
  exit 2
  ;;
esac
