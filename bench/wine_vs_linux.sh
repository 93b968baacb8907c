#!/usr/bin/env bash
# The Windows build under Wine against the Linux build, the same send: the system's message with an
# attachment of MiB (default 64) random bytes to Postfix's smtp-sink on 127.0.0.1, plain and with
# implicit TLS (stunnel4 in front of the sink), in ROUNDS rounds (default 5), the two in turn with
# the order changing each round. Prints per path the median of the per-round ratios Wine/Linux of
# the wall time, the medians of each one's wall and CPU time (whole processes, /usr/bin/time) and
# the CPU time Wine's server spent on each Windows send.
#   bench/wine_vs_linux.sh [MiB [ROUNDS]]
# Needs the release and Windows trees built with -DDELVORIN_BENCHMARKS=ON (or LINUX_BENCH and
# WINDOWS_BENCH), Wine, smtp-sink (postfix) and stunnel4. The Wine prefix is build/windows/wine-bench
# (WINEPREFIX), made at the first run. Pin it on a shared machine: taskset -c 13,14 bench/...
set -euo pipefail
mib=${1:-64}
rounds=${2:-5}
source "$(dirname "$0")/common.sh"
linux=${LINUX_BENCH:-$here/build/release/bench/send_mail_tls_bench}
windows=${WINDOWS_BENCH:-$here/build/windows/bench/send_mail_tls_bench.exe}
require_built "$linux"
require_built "$windows"
export WINEPREFIX=${WINEPREFIX:-$here/build/windows/wine-bench} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
exit_commands+=('"$wineserver" -k')
make_certificates
start_servers
make_attachment "$mib"

# Wine's server stays up for the whole run, so each start costs well under a second and its CPU
# can be read before and after each send.
mkdir -p "$WINEPREFIX"
"$wineserver" -p60
[ -d "$WINEPREFIX/drive_c" ] || "$wine" wineboot --init </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1
server_pid=
for p in $(pgrep -x wineserver64 || pgrep -x wineserver); do
  { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && server_pid=$p
done
[ -n "$server_pid" ] || { echo "Wine's server of $WINEPREFIX not found" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }
hz=$(getconf CLK_TCK)
cp "$windows" "$work/send.exe"
winpath() { echo "Z:${1//\//\\}"; }

# One send: "wall cpu" of the process, and for Wine the CPU its server spent meanwhile.
send_linux() { measure "$linux" "$mib" "127.0.0.1:$2" "$1" "$ca" "$work/CONS0001.USR" | cut -d' ' -f1,2; }
send_wine() {
  local before after
  before=$(ticks)
  local row
  row=$(measure "$wine" "$(winpath "$work/send.exe")" "$mib" "127.0.0.1:$2" "$1" "$(winpath "$ca")" \
    "$(winpath "$work/CONS0001.USR")" | cut -d' ' -f1,2)
  after=$(ticks)
  echo "$row $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN{printf "%.2f", t / hz}')"
}

announce "$mib" "$rounds"
declare -A port=([none]=$sink [tls]=$implicit)
for security in none tls; do
  rows=$work/$security.rows
  : >"$rows"
  for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
      l=$(send_linux "$security" "${port[$security]}")
      w=$(send_wine "$security" "${port[$security]}")
    else
      w=$(send_wine "$security" "${port[$security]}")
      l=$(send_linux "$security" "${port[$security]}")
    fi
    echo "$l $w" >>"$rows"  # linux wall, cpu; wine wall, cpu, server cpu
  done
  printf '%-5s Wine/Linux wall %s (%s); wall s: Linux %s, Wine %s; CPU s: Linux %s, Wine %s, Wine server %s\n' \
    "$security" "$(awk '{printf "%.2f\n", $3/$1}' "$rows" | median)" "$(awk '{printf "%.2f\n", $3/$1}' "$rows" | spread)" \
    "$(awk '{print $1}' "$rows" | median)" "$(awk '{print $3}' "$rows" | median)" \
    "$(awk '{print $2}' "$rows" | median)" "$(awk '{print $4}' "$rows" | median)" "$(awk '{print $5}' "$rows" | median)"
done
