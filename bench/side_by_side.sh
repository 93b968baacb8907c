#!/usr/bin/env bash
# Delvorin, curl and msmtp side by side: each sends a message with an attachment of MiB (default 64)
# random bytes to the same Postfix smtp-sink on 127.0.0.1, plain, with STARTTLS and with implicit
# TLS (Debian's stunnel4 in front of the sink for both), in ROUNDS rounds (default 7) with the
# order of the three rotating from round to round. Prints, per path, the medians of the per-round
# ratios Delvorin/curl and Delvorin/msmtp (wall and CPU time, whole processes by /usr/bin/time) and
# each one's median peak memory.
#   bench/side_by_side.sh [MiB [ROUNDS]]
# Needs a release tree built with -DDELVORIN_BENCHMARKS=ON (or SEND_MAIL_TLS_BENCH=path), and
# smtp-sink (postfix), stunnel4, curl and msmtp. Pin it to quiet cores on a shared machine:
#   taskset -c 13,14 bench/side_by_side.sh 64 7
set -euo pipefail
mib=${1:-64}
rounds=${2:-7}
source "$(dirname "$0")/common.sh"
bench=${SEND_MAIL_TLS_BENCH:-$here/build/release/bench/send_mail_tls_bench}
require_built "$bench"
make_certificates
start_servers starttls

# The attachment, and for curl and msmtp a ready-made message of the same size: base64 in lines
# of 76 after one header block, as Delvorin sends it.
make_attachment "$mib"
{
  printf 'From: sender@example.org\r\nTo: engineer@example.org\r\nSubject: USR\r\nMIME-Version: 1.0\r\n'
  printf 'Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  base64 -w 76 "$work/CONS0001.USR" | sed 's/$/\r/'
} >"$work/message.eml"

delvorin() { # path port
  local security=none
  [ "$1" = starttls ] && security=starttls
  [ "$1" = tls ] && security=tls
  measure "$bench" "$mib" "127.0.0.1:$2" "$security" "$ca" "$work/CONS0001.USR"
}
curl_send() {
  local url=smtp://127.0.0.1:$2 extra=()
  [ "$1" = starttls ] && extra=(--ssl-reqd)
  [ "$1" = tls ] && url=smtps://127.0.0.1:$2
  measure curl -sS --cacert "$ca" "${extra[@]}" "$url" --mail-from sender@example.org \
    --mail-rcpt engineer@example.org --upload-file "$work/message.eml"
}
msmtp_send() {
  local tls=(--tls=off)
  [ "$1" = starttls ] && tls=(--tls=on --tls-starttls=on "--tls-trust-file=$ca")
  [ "$1" = tls ] && tls=(--tls=on --tls-starttls=off "--tls-trust-file=$ca")
  measure sh -c 'exec msmtp "$@" <"$0"' "$work/message.eml" --host=127.0.0.1 "--port=$2" "${tls[@]}" \
    --auth=off --from=sender@example.org engineer@example.org
}

declare -A port=([plain]=$sink [starttls]=$starttls [tls]=$implicit)
clients=(delvorin curl_send msmtp_send)
announce "$mib" "$rounds"
for path in plain starttls tls; do
  : >"$work/$path.rows"
  for round in $(seq 1 "$rounds"); do
    declare -A row=()
    for i in 0 1 2; do
      client=${clients[$(((round + i) % 3))]}
      row[$client]=$($client "$path" "${port[$path]}")
    done
    echo "${row[delvorin]} ${row[curl_send]} ${row[msmtp_send]}" >>"$work/$path.rows"
    unset row
  done
  # Columns: wall cpu peak for Delvorin, curl, msmtp.
  rows=$work/$path.rows
  printf '%-9s Delvorin/curl wall %s (%s)  cpu %s (%s) | Delvorin/msmtp wall %s (%s)  cpu %s (%s)\n' "$path" \
    "$(awk '{printf "%.3f\n", $1/$4}' "$rows" | median)" "$(awk '{printf "%.3f\n", $1/$4}' "$rows" | spread)" \
    "$(awk '{printf "%.3f\n", $2/$5}' "$rows" | median)" "$(awk '{printf "%.3f\n", $2/$5}' "$rows" | spread)" \
    "$(awk '{printf "%.3f\n", $1/$7}' "$rows" | median)" "$(awk '{printf "%.3f\n", $1/$7}' "$rows" | spread)" \
    "$(awk '{printf "%.3f\n", $2/$8}' "$rows" | median)" "$(awk '{printf "%.3f\n", $2/$8}' "$rows" | spread)"
  printf '%-9s median wall s: Delvorin %s, curl %s, msmtp %s; median peak KiB: Delvorin %s, curl %s, msmtp %s\n' "" \
    "$(awk '{print $1}' "$rows" | median)" "$(awk '{print $4}' "$rows" | median)" "$(awk '{print $7}' "$rows" | median)" \
    "$(awk '{print $3}' "$rows" | median)" "$(awk '{print $6}' "$rows" | median)" "$(awk '{print $9}' "$rows" | median)"
done
