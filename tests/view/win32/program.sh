#!/usr/bin/env bash
# The real Windows program under Wine, from a K+ folder inside the test's Wine prefix, driven from
# outside as a user drives it:
#  1. "Отправить" while no update runs: the program says so and stays;
#  2. "Отправить" while cons.exe runs in the same prefix: the program promises the mail and hides
#     into the tray, watching; closed from its system menu, it asks since a job is pending, then
#     saves its settings and ends;
#  3. started with the autostart value of a deferred job in the Run key: the value goes and the
#     window hides by itself to wait for its delivery; closed, it ends.
# The schedule's minutes run on the real clock, so the mail itself is not waited for here.
# Run by wine_desktop.sh: program.sh PROGRAM CONS_STANDIN WINDOW_TOOL
set -euo pipefail
program=$1 standin=$2 tool=$3
fail() { echo "FAIL: $*"; exit 1; }
cp1251() { iconv -f UTF-8 -t CP1251; }
folder=$WINEPREFIX/drive_c/kplus-program
win_folder='C:\kplus-program'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
rm -rf "$folder"
mkdir -p "$folder/receive"
cp "$program" "$folder/Delvorin.exe"
cp "$standin" "$folder/cons.exe"
printf '%s\r\n' '[SMTP]' 'EmailSMTP=engineer@example.com' 'PassSMTP=' 'LoginSMTP=' 'SMTPserver=127.0.0.1' \
  '[Name]' 'Name_klient=Иванов_19.06.2010' '[Options]' 'Email=mailbox@example.com' | cp1251 >"$folder/Delvorin.INI"
"$WINE" reg delete "$run_key" /v Delvorin /f </dev/null >/dev/null 2>&1 || true

start() {
  "$WINE" "$win_folder\\Delvorin.exe" </dev/null >/dev/null 2>&1 &
  delvorin=$!
}
# The program ends within a few seconds of being closed; its exit code.
ended() {
  for _ in $(seq 1 300); do
    kill -0 "$delvorin" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$delvorin" 2>/dev/null && fail "the program did not end"
  local status=0
  wait "$delvorin" || status=$?
  return "$status"
}
tool() { "$WINE" "$tool" "$@" </dev/null | tr -d '\r'; }

start
tool wait || fail "the window did not come up"
box=$(tool send) || fail "no box after Отправить"
# The question to send at once; the tool's OK is no yes, so nothing is sent.
[ "$box" = "Обновление Консультант + не запущено. Отправить USR сейчас?" ] || fail "without an update the box said: $box"
tool wait || fail "the window went away without an update"

"$WINE" "$win_folder\\cons.exe" "$win_folder\\update-done" </dev/null >/dev/null 2>&1 &
sleep 1
box=$(tool send) || fail "no box after Отправить"
[ "$box" = "OK, после обновления я отправлю Вам USR" ] || fail "with the update running the box said: $box"
tool hidden || fail "the window did not hide into the tray"
touch "$folder/update-done"
tool close || fail "the hidden window could not be closed"
question=$(tool yes) || fail "closing with a job pending did not ask"
[ -n "$question" ] || fail "the question box was empty"
ended || fail "the program ended with $?"
iconv -f CP1251 -t UTF-8 <"$folder/Delvorin.INI" | grep -q '^Name_klient=Иванов_' || fail "the settings were not saved"

"$WINE" reg add "$run_key" /v Delvorin /d "\"$win_folder\\Delvorin.exe\"" /f </dev/null >/dev/null 2>&1
start
tool hidden || fail "the resumed program did not hide by itself"
! "$WINE" reg query "$run_key" /v Delvorin </dev/null >/dev/null 2>&1 || fail "the Run value is still there"
tool close || fail "the resumed program could not be closed"
tool yes >/dev/null || fail "closing the resumed job did not ask"
ended || fail "the resumed program ended with $?"
[ ! -e "$folder/maillog.txt" ] || fail "a log was written: $(cat "$folder/maillog.txt")"
rm -rf "$folder"
echo "3 passed, 0 failed"
