#!/usr/bin/env bash
# Runs a Windows program, or a test script that runs several, on Wine's virtual desktop in a Wine
# session of its own:
#   wine_desktop.sh PREFIX WINE WINESERVER PROGRAM.exe|SCRIPT.sh [ARGUMENTS...]
# A script finds WINEPREFIX, WINE and WINESERVER in its environment.
# The prefix is made once, set to open one virtual desktop (Wine then draws the frames and the
# taskbar with its notification area, and no window manager is waited for). The session ends
# with the program, so nothing Wine started outlives the test or holds its output.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINE=$2 WINESERVER=$3
wine=$2 wineserver=$3
shift 3

start_server() { "$wineserver" -p5 </dev/null >/dev/null 2>&1; }
mkdir -p "$WINEPREFIX"
start_server
if [ ! -f "$WINEPREFIX/.delvorin-desktop" ]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f </dev/null >/dev/null 2>&1
  touch "$WINEPREFIX/.delvorin-desktop"
  # The desktop that wineboot brought up is not the virtual one: a new session starts that.
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  start_server
fi
status=0
case $1 in
*.sh) bash "$@" || status=$? ;;
*) "$wine" "$@" || status=$? ;;
esac
"$wineserver" -k </dev/null >/dev/null 2>&1 || true
"$wineserver" -w </dev/null >/dev/null 2>&1 || true
exit "$status"
