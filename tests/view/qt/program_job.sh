#!/usr/bin/env bash
# The real program on a virtual display finishes a job that an earlier run deferred: started
# with the autostart entry present, it hides itself, waits its ten minutes (sped up by
# libfaketime), mails the USR file to a real SMTP server on port 25, logs the success, saves
# the settings and ends by itself. Runs in network and mount namespaces of its own, so port 25
# of the loopback and the machine's autostart folder are ours.
# Usage: program_job.sh PROGRAM SOURCE_DIR [MODE]
#   own         the program copied into the K+ folder (the default)
#   argument    installed elsewhere, started on the K+ folder given as its argument; a first run
#               with the server away defers the job, and the entry it writes finishes it
#   remembered  installed elsewhere, started without an argument on the folder remembered for the user
set -euo pipefail
program=$1
source_dir=$2
mode=${3:-own}

if [ -z "${DELVORIN_JOB_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare --net --mount true 2>/dev/null; then
    echo "SKIP: a network namespace of its own needs root"
    exit 0
  fi
  DELVORIN_JOB_NAMESPACE=1 exec unshare --net --mount bash "$0" "$@"
fi
if ! ip link set lo up 2>/dev/null; then
  echo "SKIP: this sandbox does not let the namespace's loopback be set up"
  exit 0
fi

work=$(mktemp -d /tmp/delvorin-job.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

folder=$work/kplus
mkdir -p "$folder/receive" "$work/config/autostart" "$work/mail" "$work/machine-autostart"
# A job that went wrong could defer itself into the machine's own autostart folder; in this
# mount namespace that folder is the test's.
mkdir -p /etc/xdg/autostart
if ! mount --bind "$work/machine-autostart" /etc/xdg/autostart 2>/dev/null; then
  echo "SKIP: this sandbox does not let the machine's autostart folder be replaced"
  exit 0
fi
case $mode in
  own) installed=$folder/Delvorin ;;
  argument | remembered) installed=$work/bin/Delvorin ;;
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac
mkdir -p "$(dirname "$installed")"
cp "$program" "$installed"
cp1251() { iconv -f UTF-8 -t CP1251; }
printf '%s\r\n' 'Законодательство. Версия Проф, 21.06.2010=0001' 'Судебная практика, 21.06.2010=0001' |
  cp1251 >"$folder/receive/LAST_REC.TXT"
printf 'USR \x00\x01\x02\xff sample\r\n' >"$folder/receive/CONS0001.USR"
printf '%s\r\n' '[SMTP]' 'EmailSMTP=engineer@example.com' 'PassSMTP=' 'LoginSMTP=' 'SMTPserver=127.0.0.1' \
  '[Name]' 'Name_klient=Иванов_19.06.2010' '[Options]' 'Email=mailbox@example.com' | cp1251 >"$folder/Delvorin.INI"
arguments=()
[ "$mode" = argument ] && arguments=("$folder")
if [ "$mode" = remembered ]; then
  mkdir -p "$work/config/delvorin"
  printf '[General]\nKPlusFolder=%s\n' "$folder" >"$work/config/delvorin/delvorin.conf"
fi
printf '[Desktop Entry]\nType=Application\nName=Delvorin\nExec=%s\n' "$installed ${arguments[*]}" \
  >"$work/config/autostart/Delvorin.desktop"

fail() { echo "FAIL: $*"; exit 1; }

# Only the program runs on the fast clock, not the X server. libfaketime comes after the
# sanitizer's runtime, which is fine for both. Usage: run_program FAKETIME ARGUMENT...
run_program() {
  local faketime=$1
  shift
  local status=0
  HOME=$work XDG_CONFIG_HOME=$work/config LANG=ru_RU.UTF-8 LC_ALL= LC_CTYPE= TZ=UTC \
    timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    env FAKETIME="$faketime" FAKETIME_DONT_FAKE_MONOTONIC=0 \
    LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$@" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with $status"
}

if [ "$mode" = argument ]; then
  # No server yet: the attempt at 16:40 fails past the cut-off and hands the job to the next logon.
  run_program "@2026-12-21 16:30:00 x200" "$installed" "${arguments[@]}"
  [ ! -e "$work/mail/0001.eml" ] || fail "a mail arrived without a server"
  entry=$work/machine-autostart/Delvorin.desktop
  [ -f "$entry" ] || fail "the deferred job wrote no autostart entry"
  exec_line=$(grep '^Exec=' "$entry")
  [ "$exec_line" = "Exec=\"$installed\" \"$folder\"" ] || fail "the entry does not start the same K+ folder: $exec_line"
  grep -qxF "TryExec=$installed" "$entry" || fail "the entry's TryExec does not name the program: $(grep '^TryExec' "$entry")"
  iconv -f CP1251 -t UTF-8 <"$folder/maillog.txt" | grep -q '^Отправка USR потерпела неудачу: ' ||
    fail "no failure line in the folder's log"
  iconv -f CP1251 -t UTF-8 <"$folder/maillog.txt" | grep -q '^Причина: ' || fail "no reason line in the folder's log"
fi

# The server ends with its standard input, so it cannot outlive this script.
coproc SERVER { exec /usr/bin/python3 "$source_dir/tools/smtp_test_server.py" --folder "$work/mail" --port 25; }
server_pid=$SERVER_PID
read -r -t 20 port <&"${SERVER[0]}"
[ "$port" = 25 ] || { echo "FAIL: the SMTP server did not come up"; exit 1; }

if [ "$mode" = argument ]; then
  # The next logon: the command the entry holds.
  eval "set -- ${exec_line#Exec=}"
  run_program "+0 x200" "$@"
else
  run_program "+0 x200" "$installed" "${arguments[@]}"
fi

[ ! -e "$work/config/autostart/Delvorin.desktop" ] || fail "the autostart entry is still there"
[ -z "$(ls -A "$work/machine-autostart")" ] || fail "the job deferred itself"
[ -f "$work/mail/0001.eml" ] || fail "no mail arrived"
[ ! -e "$work/mail/0002.eml" ] || fail "more than one mail arrived"
grep -q 'rcpt-to mailbox@example.com' "$work/mail/0001.env" || fail "wrong recipient: $(cat "$work/mail/0001.env")"
iconv -f CP1251 -t UTF-8 <"$folder/maillog.txt" | grep -q '^Файлы USR успешно отправлены: ' ||
  fail "no success line in the log: $(iconv -f CP1251 -t UTF-8 <"$folder/maillog.txt")"
grep -q '^Name_klient=' "$folder/Delvorin.INI" || fail "the settings were not saved"
if [ "$mode" != own ]; then
  [ "$(ls -A "$work/bin")" = Delvorin ] || fail "files beside the installed program: $(ls -A "$work/bin")"
fi
/usr/bin/python3 - "$work/mail/0001.eml" "$folder/receive/CONS0001.USR" <<'PY' || fail "the attachment differs"
import email, sys
message = email.message_from_binary_file(open(sys.argv[1], "rb"))
parts = [p for p in message.walk() if p.get_filename() == "CONS0001.USR"]
sys.exit(0 if len(parts) == 1 and parts[0].get_payload(decode=True) == open(sys.argv[2], "rb").read() else 1)
PY
echo "1 passed, 0 failed"
