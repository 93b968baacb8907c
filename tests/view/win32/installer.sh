#!/usr/bin/env bash
# The installer as an administrator deploys it: a silent install into a K+ folder of the test's
# Wine prefix, the program started from its Start menu entry and ended as a user ends it, then a
# silent uninstall that leaves the folder as it was, settings and log aside.
# Run by wine_desktop.sh: installer.sh SETUP PROGRAM WINDOW_TOOL
set -euo pipefail
setup=$1 program=$2 tool=$3
fail() { echo "FAIL: $*"; exit 1; }

drive_c=$WINEPREFIX/drive_c
folder=$drive_c/Consultant-setup-test
menu_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Delvorin.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Delvorin'
rm -rf "$folder"
mkdir -p "$folder/receive"
# What K+ keeps there; none of it may change.
printf 'MZ K+' >"$folder/cons.exe"
printf 'report\r\n' >"$folder/receive/LAST_REC.TXT"
listing() { (cd "$folder" && find . -type f ! -name Delvorin.INI ! -name maillog.txt -exec sha256sum {} + | sort); }
before=$(listing)

"$WINE" "$setup" /S '/D=C:\Consultant-setup-test' </dev/null >/dev/null 2>&1 || fail "the installer ended with $?"
cmp -s "$program" "$folder/Delvorin.exe" || fail "Delvorin.exe is not the built program"
[ -f "$folder/Delvorin-uninstall.exe" ] || fail "no uninstaller"
[ -f "$menu_entry" ] || fail "no Start menu entry"
"$WINE" reg query "$key" /v InstallLocation </dev/null 2>/dev/null | grep -q 'Consultant-setup-test' ||
  fail "the uninstall entry does not name the folder"

# Started from the menu entry, the program works on its folder: ended from its system menu, it
# saves its settings there.
"$WINE" start /unix "$menu_entry" </dev/null >/dev/null 2>&1
"$WINE" "$tool" wait </dev/null || fail "the program's window did not come up"
"$WINE" "$tool" close </dev/null || fail "the program's window could not be closed"
"$WINE" "$tool" gone </dev/null || fail "the program did not end"
[ -f "$folder/Delvorin.INI" ] || fail "the settings were not saved in the K+ folder"

# A deferred job left the autostart value of this copy under the user's key; another folder's copy
# holds the machine's. Only this copy's goes with it.
run='\Software\Microsoft\Windows\CurrentVersion\Run'
trap '"$WINE" reg delete "HKLM$run" /v Delvorin /f </dev/null >/dev/null 2>&1 || true' EXIT
"$WINE" reg add "HKCU$run" /v Delvorin /d '"C:\Consultant-setup-test\Delvorin.exe"' /f </dev/null >/dev/null 2>&1
"$WINE" reg add "HKLM$run" /v Delvorin /d '"C:\Consultant-other\Delvorin.exe"' /f </dev/null >/dev/null 2>&1
"$WINE" reg query "HKCU$run" /v Delvorin </dev/null 2>/dev/null | grep -qF '"C:\Consultant-setup-test\Delvorin.exe"' ||
  fail "the user's autostart value could not be set up: $("$WINE" reg query "HKCU$run" /v Delvorin </dev/null 2>&1)"

# The uninstaller runs on from a copy of itself, so its end is seen in what it removes: the uninstall
# entry goes last, after the files and the menu entry.
"$WINE" "$folder/Delvorin-uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller ended with $?"
uninstalled() {
  [ ! -e "$folder/Delvorin.exe" ] && [ ! -e "$folder/Delvorin-uninstall.exe" ] && [ ! -e "$menu_entry" ] &&
    ! "$WINE" reg query "$key" </dev/null >/dev/null 2>&1
}
for _ in $(seq 1 150); do
  uninstalled && break
  sleep 0.2
done
[ ! -e "$folder/Delvorin.exe" ] || fail "Delvorin.exe is still there"
[ ! -e "$folder/Delvorin-uninstall.exe" ] || fail "the uninstaller is still there"
[ ! -e "$menu_entry" ] || fail "the Start menu entry is still there"
! "$WINE" reg query "$key" </dev/null >/dev/null 2>&1 || fail "the uninstall entry is still there"
[ -f "$folder/Delvorin.INI" ] || fail "the uninstaller took the settings"
! "$WINE" reg query "HKCU$run" /v Delvorin </dev/null >/dev/null 2>&1 || fail "this copy's autostart value is still there"
"$WINE" reg query "HKLM$run" /v Delvorin </dev/null 2>/dev/null | grep -qF 'Consultant-other' ||
  fail "the uninstaller took another copy's autostart value"
after=$(listing)
[ "$before" = "$after" ] || fail "the folder differs: $(diff <(echo "$before") <(echo "$after"))"
rm -rf "$folder"
echo "1 passed, 0 failed"
