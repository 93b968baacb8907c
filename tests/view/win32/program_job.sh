#!/usr/bin/env bash
# The real Windows program under Wine finishes its jobs on the real clock, with a real SMTP server
# (aiosmtpd) on the Linux side; two K+ folders of the test's Wine prefix at once, so that the
# program's fixed waits are sat out only once (about ten minutes):
#  send    "Отправить" while cons.exe runs in the same prefix; cons.exe ends, and the program
#          mails the USR file five minutes later, logs the success, saves its settings and ends;
#  resume  started with the autostart value of a deferred job in the Run key: the value goes, and
#          ten minutes later the program mails, logs, saves and ends by itself.
# Each mail is read back with Python's email package (sender's name, subject, the file's bytes).
# Run by wine_desktop.sh: program_job.sh PROGRAM CONS_STANDIN WINDOW_TOOL SOURCE_DIR
set -euo pipefail
program=$1 standin=$2 tool=$3 source_dir=$4
fail() { echo "FAIL: $*"; exit 1; }
cp1251() { iconv -f UTF-8 -t CP1251; }
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
work=$(mktemp -d /tmp/delvorin-winjob.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work" "$WINEPREFIX/drive_c/kplus-send" "$WINEPREFIX/drive_c/kplus-resume"
}
trap cleanup EXIT

# The server ends with its standard input, so it cannot outlive this script.
coproc SERVER { exec /usr/bin/python3 "$source_dir/tools/smtp_test_server.py" --folder "$work/mail"; }
server_pid=$SERVER_PID
read -r -t 20 port <&"${SERVER[0]}" || fail "the SMTP server did not come up"

# A K+ folder: folder NAME CLIENT RECIPIENT
folder() {
  local dir=$WINEPREFIX/drive_c/$1
  rm -rf "$dir"
  mkdir -p "$dir/receive"
  cp "$program" "$dir/Delvorin.exe"
  printf '%s\r\n' 'Законодательство. Версия Проф, 21.06.2010=0001' | cp1251 >"$dir/receive/LAST_REC.TXT"
  printf 'USR %s \x00\x01\x02\xff\r\n' "$1" >"$dir/receive/CONS0001.USR"
  printf '%s\r\n' '[SMTP]' 'EmailSMTP=engineer@example.com' 'PassSMTP=' 'LoginSMTP=' "SMTPserver=127.0.0.1:$port" \
    '[Name]' "Name_klient=$2_19.06.2010" '[Options]' "Email=$3" | cp1251 >"$dir/Delvorin.INI"
}
folder kplus-send Иванов send@example.com
folder kplus-resume Петров resume@example.com
"$WINE" reg delete "$run_key" /v Delvorin /f </dev/null >/dev/null 2>&1 || true
tool() { "$WINE" "$tool" "$@" </dev/null | tr -d '\r'; }
has_run_value() { "$WINE" reg query "$run_key" /v Delvorin </dev/null >/dev/null 2>&1; }

"$WINE" 'C:\kplus-send\Delvorin.exe' </dev/null >/dev/null 2>&1 &
send_pid=$!
tool wait || fail "send: the window did not come up"
cp "$standin" "$WINEPREFIX/drive_c/kplus-send/cons.exe"
"$WINE" 'C:\kplus-send\cons.exe' 'C:\kplus-send\update-done' </dev/null >/dev/null 2>&1 &
sleep 1
box=$(tool send) || fail "send: no box after Отправить"
[ "$box" = "OK, после обновления я отправлю Вам USR" ] || fail "send: with the update running the box said: $box"
tool hidden || fail "send: the window did not hide into the tray"
# The update ends before the watch's first look.
touch "$WINEPREFIX/drive_c/kplus-send/update-done"

# The value as the program writes it for a deferred job; the hidden send window answers the
# window tool now, so this one is watched through its Run value and its end.
"$WINE" reg add "$run_key" /v Delvorin /d '"C:\kplus-resume\Delvorin.exe"' /f </dev/null >/dev/null 2>&1
"$WINE" 'C:\kplus-resume\Delvorin.exe' </dev/null >/dev/null 2>&1 &
resume_pid=$!
for _ in $(seq 1 60); do
  has_run_value || break
  sleep 1
done
! has_run_value || fail "resume: the Run value is still there"

# Each program ends by itself once its mail is out: send after about five minutes, resume after ten.
ended() {
  local pid=$1 name=$2 status=0
  for _ in $(seq 1 780); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -0 "$pid" 2>/dev/null && fail "$name: the program did not end by itself"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$name: the program ended with $status"
}
ended "$send_pid" send
ended "$resume_pid" resume
! has_run_value || fail "a job deferred itself"

# The mail of folder NAME to RECIPIENT, read back: check NAME RECIPIENT
check() {
  local dir=$WINEPREFIX/drive_c/$1 env
  env=$(grep -l "^rcpt-to $2\$" "$work"/mail/*.env) || fail "$1: no mail to $2"
  [ "$(echo "$env" | wc -l)" = 1 ] || fail "$1: more than one mail to $2"
  iconv -f CP1251 -t UTF-8 <"$dir/maillog.txt" | grep -q '^Файлы USR успешно отправлены: ' ||
    fail "$1: no success line in the log: $(iconv -f CP1251 -t UTF-8 <"$dir/maillog.txt")"
  # The settings saved on the way out carry the name with this start's date.
  local client
  client=$(iconv -f CP1251 -t UTF-8 <"$dir/Delvorin.INI" | tr -d '\r' | sed -n 's/^Name_klient=//p')
  [[ $client =~ _[0-9]{2}\.[0-9]{2}\.[0-9]{4}$ && $client != *_19.06.2010 ]] ||
    fail "$1: the settings were not saved: Name_klient=$client"
  printf '%s' "USR $client" >"$work/subject"
  printf '"%s" <engineer@example.com>' "$client" >"$work/from"
  /usr/bin/python3 "$source_dir/tools/check_mail.py" "${env%.env}.eml" --attachment "CONS0001.USR=$dir/receive/CONS0001.USR" \
    --header "Subject=$work/subject" --header "From=$work/from" >"$work/check" || fail "$1: $(cat "$work/check")"
}
check kplus-send send@example.com
check kplus-resume resume@example.com
[ "$(ls "$work"/mail/*.eml | wc -l)" = 2 ] || fail "other mails arrived: $(ls "$work/mail")"
echo "2 passed, 0 failed"
