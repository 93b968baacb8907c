# The set-up that bench/side_by_side.sh and bench/wine_vs_linux.sh share; sourced, not run.
# Gives here (the source tree) and work (a temporary folder). At exit it stops what was started in
# the background (background_pids), runs exit_commands, and removes work.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
background_pids=()
exit_commands=()
clean_up() {
  local p c
  for p in "${background_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for c in "${exit_commands[@]}"; do eval "$c" 2>/dev/null || true; done
  rm -rf "$work"
}
trap clean_up EXIT

# A benchmark program, else how to get it (exit status 2).
require_built() {
  [ -f "$1" ] || { echo "no $1: build the tree with -DDELVORIN_BENCHMARKS=ON" >&2; exit 2; }
}

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
await_port() {
  for _ in $(seq 1 100); do
    /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1',$1),1)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing answers on port $1" >&2
  exit 1
}

# The test certificates in $work/certs; ca is the authority that signed the servers'.
make_certificates() {
  sh "$here/tools/make_test_certs.sh" "$work/certs" >/dev/null 2>&1
  ca=$work/certs/ca.pem
}

# Postfix's smtp-sink on 127.0.0.1 (as nobody when run as root) at port sink, and stunnel4 in front
# of it with implicit TLS at port implicit and, given "starttls", with STARTTLS at port starttls.
# Returns once all of them answer. Needs make_certificates first.
start_servers() {
  sink=$(free_port) implicit=$(free_port)
  [ "${1:-}" = starttls ] && starttls=$(free_port)
  local as_user=()
  [ "$(id -u)" -eq 0 ] && as_user=(-u nobody)
  smtp-sink "${as_user[@]}" "127.0.0.1:$sink" 64 >/dev/null 2>&1 &
  background_pids+=($!)
  cat >"$work/stunnel.conf" <<CONF
foreground = yes
pid =
output = $work/stunnel.log
cert = $work/certs/good.pem
key = $work/certs/good.key
[smtps]
accept = 127.0.0.1:$implicit
connect = 127.0.0.1:$sink
CONF
  if [ "${1:-}" = starttls ]; then
    printf '[starttls]\naccept = 127.0.0.1:%s\nconnect = 127.0.0.1:%s\nprotocol = smtp\n' "$starttls" "$sink" \
      >>"$work/stunnel.conf"
  fi
  stunnel4 "$work/stunnel.conf" >/dev/null 2>&1 &
  background_pids+=($!)
  await_port "$sink"
  await_port "$implicit"
  [ "${1:-}" != starttls ] || await_port "$starttls"
}

# $work/CONS0001.USR: the attachment, MiB random bytes.
make_attachment() { head -c "$(($1 * 1024 * 1024))" /dev/urandom >"$work/CONS0001.USR"; }

# One run of a command: "wall cpu peakKiB" on stdout (the whole process, /usr/bin/time); a failed
# run ends the benchmark with its output.
measure() {
  local out=$work/time.out
  if ! /usr/bin/time -o "$out" -f '%e %U %S %M' "$@" </dev/null >"$work/run.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  awk '{printf "%s %.3f %s\n", $1, $2 + $3, $4}' "$out"
}

# Of the numbers on standard input, one per line: the median, and the range "lowest..highest".
median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'; }
spread() { sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%s..%s", lo, hi}'; }

# The first line of a report: sizes and the cores this shell may run on.
announce() { echo "attachment $1 MiB, $2 rounds, cores $(taskset -pc $$ 2>/dev/null | sed 's/.*: //')"; }
