#!/usr/bin/python3
"""The Linux side of the Windows tests: what a Windows program under Wine cannot start itself.

A Windows program cannot start Debian's Python, so this fixture runs on the Linux side, on
127.0.0.1 only, and does these things on request, one request per connection (a line of
tab-separated words):

  serve FOLDER [user=USER password=PASSWORD [required]] [tls=starttls|implicit cert=PEM key=KEY [tlsversion=1.1] [askcert]] [host=::1]
      starts tools/smtp_test_server.py for FOLDER and answers with its port on a line; the
      server ends when the connection does. host=::1 listens on the IPv6 loopback address.
  tlspeer SCENARIO [cert=PEM key=KEY]
      starts tools/tls_peer.py with the scenario and answers with its port on a line; the peer ends
      when the connection does.
  certs FOLDER
      makes the test certificates in FOLDER with tools/make_test_certs.sh and answers with its exit
      code on a line, then a line "NAME SHA256-FINGERPRINT" for each certificate made.
  check MESSAGE ARG...
      runs tools/check_mail.py on MESSAGE with the arguments and answers with its exit code on a
      line, then its output; the connection then closes.

Windows paths (C:\\..., Z:\\...) in a request are read through the Wine prefix's drive links.

  linux_side_fixture.py start --prefix WINEPREFIX --state FOLDER
      runs in the background and writes FOLDER/fixture.port and FOLDER/fixture.pid once it listens.
  linux_side_fixture.py stop --state FOLDER
      ends it and every server it started.
"""
import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
DRIVE_PATH = re.compile(r"^([^=]*=)?([A-Za-z]):[\\/](.*)$")


def linux_path(prefix, text):
    """A Windows path in the prefix as a Linux path; any other text as it is."""
    match = DRIVE_PATH.match(text)
    if not match:
        return text
    head, drive, rest = match.groups()
    root = os.path.realpath(os.path.join(prefix, "dosdevices", drive.lower() + ":"))
    return (head or "") + os.path.join(root, rest.replace("\\", "/"))


def read_line(conn):
    data = b""
    while not data.endswith(b"\n"):
        chunk = conn.recv(1)
        if not chunk:
            break
        data += chunk
    return data.decode("utf-8").rstrip("\r\n")


def serve(conn, prefix, words):
    options = {}
    for word in words[1:]:
        name, _, value = word.partition("=")
        options[name] = value
    usage = (b"error: serve FOLDER [user=U password=P [required]] [tls=MODE cert=PEM key=KEY [tlsversion=V] [askcert]]"
             b" [host=::1]\n")
    known = {"user", "password", "required", "tls", "cert", "key", "tlsversion", "askcert", "host"}
    if (not words or set(options) - known or ("user" in options) != ("password" in options)
            or ("required" in options and "user" not in options)
            or len({"tls", "cert", "key"} & set(options)) not in (0, 3)
            or (("tlsversion" in options or "askcert" in options) and "tls" not in options)
            or options.get("host", "::1") != "::1"):
        conn.sendall(usage)
        return
    argv = [PYTHON, os.path.join(HERE, "smtp_test_server.py"), "--folder", linux_path(prefix, words[0])]
    if "user" in options:
        argv += ["--user", options["user"], "--password", options["password"]]
    if "required" in options:
        argv.append("--auth-required")
    if "tls" in options:
        argv += ["--tls", options["tls"], "--tls-cert", linux_path(prefix, options["cert"]),
                 "--tls-key", linux_path(prefix, options["key"])]
    if "tlsversion" in options:
        argv += ["--tls-version", options["tlsversion"]]
    if "askcert" in options:
        argv.append("--tls-ask-client-cert")
    if "host" in options:
        argv += ["--host", options["host"]]
    run_while_connected(conn, argv)


def tls_peer(conn, prefix, words):
    options = dict(word.partition("=")[::2] for word in words[1:])
    if not words or set(options) - {"cert", "key"} or len(options) not in (0, 2):
        conn.sendall(b"error: tlspeer SCENARIO [cert=PEM key=KEY]\n")
        return
    argv = [PYTHON, os.path.join(HERE, "tls_peer.py"), words[0]]
    if options:
        argv += ["--cert", linux_path(prefix, options["cert"]), "--key", linux_path(prefix, options["key"])]
    run_while_connected(conn, argv)


def run_while_connected(conn, argv):
    """Starts a server that prints its port first, and ends it when the connection ends."""
    server = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        conn.sendall(server.stdout.readline())
        # The server lives as long as the Windows side holds the connection.
        while conn.recv(4096):
            pass
    finally:
        server.stdin.close()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def certs(conn, prefix, words):
    if len(words) != 1:
        conn.sendall(b"error: certs FOLDER\n")
        return
    folder = linux_path(prefix, words[0])
    done = subprocess.run(["/bin/sh", os.path.join(HERE, "make_test_certs.sh"), folder],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    answer = b"%d\n" % done.returncode
    if done.returncode == 0:
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".pem"):
                continue
            shown = subprocess.run(["/usr/bin/openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                                    os.path.join(folder, name)], stdout=subprocess.PIPE, check=True).stdout
            answer += name[:-4].encode() + b" " + shown.decode().strip().partition("=")[2].encode() + b"\n"
    else:
        answer += done.stdout
    conn.sendall(answer)


def check(conn, prefix, words):
    argv = [PYTHON, os.path.join(HERE, "check_mail.py")] + [linux_path(prefix, w) for w in words]
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    conn.sendall(b"%d\n" % done.returncode + done.stdout)


def handle(conn, prefix):
    with conn:
        words = read_line(conn).split("\t")
        if words[0] == "serve":
            serve(conn, prefix, words[1:])
        elif words[0] == "tlspeer":
            tls_peer(conn, prefix, words[1:])
        elif words[0] == "check":
            check(conn, prefix, words[1:])
        elif words[0] == "certs":
            certs(conn, prefix, words[1:])
        else:
            conn.sendall(b"error: unknown request\n")


def run(prefix, state):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    for name, value in (("fixture.pid", os.getpid()), ("fixture.port", listener.getsockname()[1])):
        with open(os.path.join(state, name + ".part"), "w") as f:
            f.write("%d\n" % value)
        os.replace(os.path.join(state, name + ".part"), os.path.join(state, name))
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handle, args=(conn, prefix), daemon=True).start()


def start(args):
    os.makedirs(args.state, exist_ok=True)
    stop(args)
    if os.fork() == 0:
        # Detached, with nothing of ctest's: a process holding its pipe would hold up the test.
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        run(args.prefix, args.state)
        os._exit(0)
    port_file = os.path.join(args.state, "fixture.port")
    for _ in range(300):
        if os.path.exists(port_file):
            print("Linux-side fixture on port", open(port_file).read().strip())
            return 0
        time.sleep(0.1)
    print("the Linux-side fixture did not start", file=sys.stderr)
    return 1


def stop(args):
    pid_file = os.path.join(args.state, "fixture.pid")
    if os.path.exists(pid_file):
        try:
            pid = int(open(pid_file).read())
            # Its own process group: the servers it started go with it.
            os.killpg(pid, signal.SIGTERM)
        except (ValueError, ProcessLookupError, PermissionError):
            pass
        os.remove(pid_file)
    port_file = os.path.join(args.state, "fixture.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("action", choices=["start", "stop"])
    p.add_argument("--prefix", help="the Wine prefix whose drives the paths name")
    p.add_argument("--state", required=True, help="where the port and process id are kept")
    args = p.parse_args()
    if args.action == "start" and not args.prefix:
        p.error("start needs --prefix")
    return start(args) if args.action == "start" else stop(args)


if __name__ == "__main__":
    sys.exit(main())
