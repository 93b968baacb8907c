#!/usr/bin/python3
"""A minimal SMTP sink on 127.0.0.1 for benchmarks: accepts any dialogue, throws the message data
away and keeps nothing in memory. Prints its port on stdout when ready, then "received N" (the
bytes of message data) after each message. Ends when stdin reaches its end or on SIGTERM.
"""
import argparse
import select
import socket
import sys
import threading

END = b"\r\n.\r\n"


def serve(conn):
    reader = conn.makefile("rb", buffering=1 << 20)

    def reply(text):
        conn.sendall(text.encode("ascii") + b"\r\n")

    reply("220 sink ready")
    while True:
        line = reader.readline()
        if not line:
            return
        verb = line[:4].upper()
        if verb == b"QUIT":
            reply("221 bye")
            return
        if verb != b"DATA":
            reply("250 ok")
            continue
        reply("354 go ahead")
        count, tail = 0, b"\r\n"  # the data starts at a line start
        while True:
            chunk = reader.read1(1 << 20)
            if not chunk:
                return
            count += len(chunk)
            # The client waits for the reply after ".", so the data's end is the end of a read.
            window = tail + chunk
            if window.endswith(END):
                break
            tail = window[-4:]
        print("received %d" % count, flush=True)
        reply("250 queued")


def main():
    argparse.ArgumentParser(description=__doc__).parse_args()
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)
    while True:
        ready, _, _ = select.select([listener, sys.stdin], [], [])
        if sys.stdin in ready and not sys.stdin.buffer.read1(4096):
            return
        if listener in ready:
            conn, _ = listener.accept()
            threading.Thread(target=lambda c=conn: (serve(c), c.close()), daemon=True).start()


if __name__ == "__main__":
    main()
