#!/bin/sh
# The system's message with a MiB-sized attachment (default 64) over TLS to a local sink, and curl
# sending a ready-made message of the same size through the same TLS sink: Debian's stunnel4 speaks
# implicit TLS in front of tools/smtp_null_sink.py. Each run prints its wall time and peak memory
# (/usr/bin/time). Needs a release tree built with -DDELVORIN_BENCHMARKS=ON, stunnel4 and curl.
set -eu
mib=${1:-64}
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${SEND_MAIL_TLS_BENCH:-$here/build/release/bench/send_mail_tls_bench}
work=$(mktemp -d)
trap 'kill $(cat "$work"/pids 2>/dev/null) 2>/dev/null; rm -rf "$work"' EXIT

sh "$here/tools/make_test_certs.sh" "$work/certs" >/dev/null
mkfifo "$work/sink.in"
sleep 100000 > "$work/sink.in" & echo $! >> "$work/pids"
/usr/bin/python3 "$here/tools/smtp_null_sink.py" < "$work/sink.in" > "$work/sink.out" & echo $! >> "$work/pids"
while [ ! -s "$work/sink.out" ]; do sleep 0.1; done
sink=$(head -1 "$work/sink.out")
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/stunnel.conf" <<CONF
foreground = yes
pid =
output = $work/stunnel.log
[smtps]
accept = 127.0.0.1:$port
connect = 127.0.0.1:$sink
cert = $work/certs/good.pem
key = $work/certs/good.key
CONF
stunnel4 "$work/stunnel.conf" & echo $! >> "$work/pids"
while ! /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),1)" 2>/dev/null; do sleep 0.1; done

# The ready-made message: the same attachment size, base64 in lines of 76, one header block.
/usr/bin/python3 - "$mib" "$work/message.eml" <<'PY'
import base64, os, sys
mib, path = int(sys.argv[1]), sys.argv[2]
with open(path, "wb") as out:
    out.write(b"From: sender@example.org\r\nTo: engineer@example.org\r\nSubject: USR\r\nMIME-Version: 1.0\r\n"
              b"Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n")
    for _ in range(mib):
        data = base64.encodebytes(os.urandom(57 * 18396)).replace(b"\n", b"\r\n")
        out.write(data)
PY

echo "== Delvorin, implicit TLS to 127.0.0.1:$port"
/usr/bin/time -f "wall %e s, peak %M KiB" "$bench" "$mib" "127.0.0.1:$port" tls "$work/certs/ca.pem"
echo "== curl, the same sink ($(stat -c %s "$work/message.eml") bytes)"
/usr/bin/time -f "wall %e s, peak %M KiB" curl -sS --cacert "$work/certs/ca.pem" "smtps://127.0.0.1:$port" \
    --mail-from sender@example.org --mail-rcpt engineer@example.org --upload-file "$work/message.eml"
