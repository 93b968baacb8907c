#!/usr/bin/env bash
# The installer and the uninstaller as a user meets them, with K+ in a folder of a Cyrillic name,
# C:\Консультант Плюс: a silent install without a folder finds it; the folder page names it and
# suggests it; a folder without cons.exe is questioned with "Нет" as the default; the finish page
# and the uninstaller say that the settings and the log stay in the K+ folder, and they do.
# Run by wine_desktop.sh: installer_dialogs.sh SETUP WINDOW_TOOL
set -euo pipefail
setup=$1 tool=$2
fail() { echo "FAIL: $*"; exit 1; }
# The console ends its lines with CR LF.
tool() { "$WINE" "$tool" "$@" </dev/null | tr -d '\r'; }

drive_c=$WINEPREFIX/drive_c
kplus="$drive_c/Консультант Плюс"
win_kplus='C:\Консультант Плюс'
# The other K+ folders of the shared prefix are put out of sight meanwhile: this one must be found.
hidden=()
restore() {
  for file in "${hidden[@]}"; do mv "$file.hidden-by-test" "$file"; done
  rm -rf "$kplus"
}
trap restore EXIT
for file in "$drive_c"/*/cons.exe "$drive_c"/Program\ Files*/*/cons.exe; do
  [ -e "$file" ] || continue
  mv "$file" "$file.hidden-by-test"
  hidden+=("$file")
done
rm -rf "$kplus"
mkdir -p "$kplus/receive"
printf 'MZ K+' >"$kplus/cons.exe"

# The uninstaller runs on from a copy of itself: its end is seen in what it removes.
wait_gone() {
  for _ in $(seq 1 150); do
    [ -e "$1" ] || return 0
    sleep 0.2
  done
  fail "$1 is still there"
}

# 1. Silent, no folder given: the Cyrillic K+ folder is found and used.
"$WINE" "$setup" /S </dev/null >/dev/null 2>&1 || fail "the silent install ended with $?"
[ -f "$kplus/Delvorin.exe" ] || fail "the silent install did not find $win_kplus"
printf '[SMTP]\r\n' >"$kplus/Delvorin.INI"
printf 'log\r\n' >"$kplus/maillog.txt"
"$WINE" "$kplus/Delvorin-uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstall ended with $?"
wait_gone "$kplus/Delvorin-uninstall.exe"
[ -f "$kplus/Delvorin.INI" ] && [ -f "$kplus/maillog.txt" ] || fail "the silent uninstall took the settings or the log"

# 2. The folder page names the folder found and suggests it; another folder without cons.exe is
# questioned, "Нет" (IDNO, 7) the default, and "Нет" keeps the page. Then cancelled.
"$WINE" "$setup" </dev/null >/dev/null 2>&1 &
page=$(tool waittext 'cons.exe') || fail "no folder page"
grep -qF "Найден Консультант +: $win_kplus" <<<"$page" || fail "the page does not name the folder found: $page"
grep -qxF "$win_kplus" <<<"$page" || fail "the folder found is not suggested: $page"
tool settext 1019 'C:\no-kplus-here' || fail "the folder field was not found"
tool click 1 || fail "no install button"
question=$(tool waittext 'C:\no-kplus-here') || fail "no question for a folder without cons.exe"
grep -qF 'Всё равно установить' <<<"$question" || fail "not the wrong-folder question: $question"
[ "$(tool default)" = 7 ] || fail "the question's default is not Нет"
tool click 7 || fail "no Нет button"
tool waittext 'Найден Консультант' >/dev/null || fail "Нет did not keep the folder page"
[ ! -e "$drive_c/no-kplus-here" ] || fail "Нет installed all the same"
tool click 2 || fail "no cancel button"
tool click 6 || fail "the cancel was not confirmed"
tool nodialog || fail "the installer did not end on cancel"

# 3. Installed into the folder it suggests; the finish page says what stays there.
"$WINE" "$setup" </dev/null >/dev/null 2>&1 &
tool waittext 'cons.exe' >/dev/null || fail "no folder page"
tool click 1 || fail "no install button"
finish=$(tool waittext 'maillog.txt') || fail "no finish page"
grep -qF 'Delvorin.INI (с защищённым паролем)' <<<"$finish" || fail "the finish page does not name the settings: $finish"
grep -qF 'останутся' <<<"$finish" || fail "the finish page does not say they stay: $finish"
[ -f "$kplus/Delvorin.exe" ] || fail "not installed into $win_kplus"
tool click 1203 || fail "no start box on the finish page"  # cleared: the program is not started
tool click 1 || fail "no finish button"
tool nodialog || fail "the installer did not end"

# 4. The uninstaller says the same before it removes its own files, and the two stay.
"$WINE" "$kplus/Delvorin-uninstall.exe" </dev/null >/dev/null 2>&1 &
confirm=$(tool waittext 'maillog.txt') || fail "no confirmation page"
grep -qF 'Delvorin.INI (с защищённым паролем)' <<<"$confirm" || fail "the uninstaller does not name the settings: $confirm"
grep -qF 'останутся' <<<"$confirm" || fail "the uninstaller does not say they stay: $confirm"
tool click 1 || fail "no uninstall button"
wait_gone "$kplus/Delvorin.exe"
tool click 1 || fail "no close button after the uninstall"
tool nodialog || fail "the uninstaller did not end"
wait_gone "$kplus/Delvorin-uninstall.exe"
[ -f "$kplus/Delvorin.INI" ] && [ -f "$kplus/maillog.txt" ] && [ -f "$kplus/cons.exe" ] ||
  fail "the uninstaller took what stays"
if "$WINE" "$tool" gone </dev/null; then :; else fail "the program was started from the finish page"; fi
echo "1 passed, 0 failed"
