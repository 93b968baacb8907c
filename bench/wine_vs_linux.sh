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
here=$(cd "$(dirname "$0")/.." && pwd)
linux=${LINUX_BENCH:-$here/build/release/bench/send_mail_tls_bench}
windows=${WINDOWS_BENCH:-$here/build/windows/bench/send_mail_tls_bench.exe}
for b in "$linux" "$windows"; do
  [ -f "$b" ] || { echo "no $b: build the trees with -DDELVORIN_BENCHMARKS=ON" >&2; exit 2; }
done
export WINEPREFIX=${WINEPREFIX:-$here/build/windows/wine-bench} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; "$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
await_port() {
  for _ in $(seq 1 100); do
    /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1',$1),1)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing answers on port $1" >&2
  exit 1
}

sh "$here/tools/make_test_certs.sh" "$work/certs" >/dev/null 2>&1
sink=$(free_port) implicit=$(free_port)
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(-u nobody)
smtp-sink "${as_user[@]}" "127.0.0.1:$sink" 64 >/dev/null 2>&1 &
pids+=($!)
cat >"$work/stunnel.conf" <<CONF
foreground = yes
pid =
cert = $work/certs/good.pem
key = $work/certs/good.key
[smtps]
accept = 127.0.0.1:$implicit
connect = 127.0.0.1:$sink
CONF
stunnel4 "$work/stunnel.conf" >/dev/null 2>&1 &
pids+=($!)
await_port "$sink"
await_port "$implicit"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/CONS0001.USR"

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

# One run: "wall cpu" on stdout.
measure() {
  if ! /usr/bin/time -o "$work/time.out" -f '%e %U %S' "$@" </dev/null >"$work/run.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  awk '{printf "%s %.3f\n", $1, $2 + $3}' "$work/time.out"
}
send_linux() { measure "$linux" "$mib" "127.0.0.1:$2" "$1" "$work/certs/ca.pem" "$work/CONS0001.USR"; }
send_wine() {
  local before after
  before=$(ticks)
  local row
  row=$(measure "$wine" "$(winpath "$work/send.exe")" "$mib" "127.0.0.1:$2" "$1" "$(winpath "$work/certs/ca.pem")" \
    "$(winpath "$work/CONS0001.USR")")
  after=$(ticks)
  echo "$row $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN{printf "%.2f", t / hz}')"
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'; }
spread() { sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%s..%s", lo, hi}'; }

echo "attachment $mib MiB, $rounds rounds, cores $(taskset -pc $$ 2>/dev/null | sed 's/.*: //')"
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
