#!/usr/bin/python3
"""A TLS server that misbehaves in one chosen way, for the client's TLS tests; on loopback only.

It prints its port on stdout, alone on a line, once it listens, takes one connection and ends when
that connection ends, when stdin reaches its end or after a minute, whichever comes first.

Scenarios:
  handshake    TLS from the first byte with any certificate, however weak its key or digest; "220 ready"
               after the handshake.
  closenotify  TLS from the first byte; after the handshake the half reply "25" and the closing
               notice, and the TCP connection stays open until the client closes it.
  plain        no TLS at all: "220 ..." at once, as an SMTP server on a port meant for TLS would.
  renegotiate  Debian's openssl s_server, TLS 1.2 only: "220 ready" after the handshake; after the
               client's EHLO a renegotiation (HelloRequest), then "250 renegotiated"; after the
               client's "QUIT" "221 both ways after the renegotiation" when the client did renegotiate
               (a second ClientHello came), else "554 no renegotiation".
"""
import argparse
import os
import queue
import socket
import ssl
import subprocess
import sys
import threading

LIMIT = 60.0
CHILDREN = []


def end():
    for child in CHILDREN:
        child.kill()
        child.wait()
    os._exit(0)


def end_with_stdin():
    """Ends the process once stdin ends, so that it never outlives its parent."""
    def watch():
        while os.read(sys.stdin.fileno(), 4096):
            pass
        end()
    threading.Thread(target=watch, daemon=True).start()
    threading.Timer(LIMIT, end).start()


def listener():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(1)
    return sock


def wait_for_close(conn):
    """Reads and drops what the client sends until it closes."""
    conn.settimeout(LIMIT)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def tls_connection(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # The system's policy would not even load a weak certificate; judging it is the client's job.
    context.set_ciphers("DEFAULT:@SECLEVEL=0")
    context.load_cert_chain(args.cert, args.key)
    sock = listener()
    print(sock.getsockname()[1], flush=True)
    raw, _ = sock.accept()
    try:
        return context.wrap_socket(raw, server_side=True)
    except (OSError, ssl.SSLError):
        # The client refused the certificate.
        end()


def handshake(args):
    conn = tls_connection(args)
    conn.sendall(b"220 ready\r\n")
    wait_for_close(conn)


def close_notify(args):
    conn = tls_connection(args)
    conn.sendall(b"25")
    # Sends the closing notice; the client's own, if it answers, ends the wait for it.
    conn.settimeout(LIMIT)
    try:
        wait_for_close(conn.unwrap())
    except (OSError, ssl.SSLError):
        pass


def plain(args):
    sock = listener()
    print(sock.getsockname()[1], flush=True)
    conn, _ = sock.accept()
    conn.sendall(b"220 plain.example ESMTP ready\r\n")
    wait_for_close(conn)


class SServer:
    """openssl s_server with its output read line by line; typed lines go to the client."""

    def __init__(self, args):
        self.process = subprocess.Popen(
            ["/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", args.cert, "-key", args.key,
             "-tls1_2", "-crlf", "-msg", "-naccept", "1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        CHILDREN.append(self.process)
        self.hellos = 0
        self.lines = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for text in self.process.stdout:
            self.lines.put(text)
        self.lines.put("")

    def line(self):
        text = self.lines.get()
        if not text:
            raise SystemExit(0)
        if "ClientHello" in text and text.startswith("<<<"):
            self.hellos += 1
        return text

    def until(self, test):
        while True:
            text = self.line()
            if test(text):
                return text

    def type(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()


def renegotiate(args):
    server = SServer(args)
    accept = server.until(lambda t: t.startswith("ACCEPT"))
    print(accept.strip().rpartition(":")[2], flush=True)
    try:
        server.until(lambda t: t.startswith("CIPHER is"))
        server.type("220 ready")
        server.until(lambda t: t.startswith("EHLO"))
        server.type("r")
        server.until(lambda t: t.startswith("SSL_do_handshake"))
        server.type("250 renegotiated")
        hellos = server.hellos
        server.until(lambda t: t.startswith("QUIT"))
        server.type("221 both ways after the renegotiation" if server.hellos >= 2 else "554 no renegotiation (%d)" % hellos)
        server.until(lambda t: t.startswith(("DONE", "ERROR", "shutting down")))
    finally:
        end()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("scenario", choices=("handshake", "closenotify", "plain", "renegotiate"))
    p.add_argument("--cert", help="the server's certificate (PEM)")
    p.add_argument("--key", help="its private key (PEM)")
    args = p.parse_args()
    if args.scenario != "plain" and not (args.cert and args.key):
        p.error("TLS needs --cert and --key")
    end_with_stdin()
    {"handshake": handshake, "closenotify": close_notify, "plain": plain, "renegotiate": renegotiate}[args.scenario](args)
    end()


if __name__ == "__main__":
    main()
