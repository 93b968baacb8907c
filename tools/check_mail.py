#!/usr/bin/python3
"""Reads a received message with Python's email package and checks it against expectations.

  check_mail.py MESSAGE [--text FILE] [--attachment NAME=FILE]... [--header NAME=FILE]...

--text: the letter text (the first text/plain part that is not an attachment, or the whole body
        of a single-part message), decoded by its charset, equals FILE read as UTF-8; line ends
        compare as LF.
--attachment: a part announced with file name NAME decodes to exactly the bytes of FILE (split at
              the last "=").
--header: the decoded header NAME equals FILE read as UTF-8 (one line, no line end).
Every part must parse without defects. Prints "OK" and exits 0, or prints what differs and the
message's structure and exits 1.
"""
import argparse
import email
import email.policy
import sys


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8")


def structure(msg):
    out = []
    for part in msg.walk():
        out.append("%s cte=%s charset=%s filename=%r defects=%s" % (
            part.get_content_type(), part.get("Content-Transfer-Encoding"), part.get_content_charset(),
            part.get_filename(), [type(d).__name__ for d in part.defects]))
    return "\n".join(out)


def letter_part(msg):
    if not msg.is_multipart():
        return msg
    for part in msg.walk():
        if part.get_content_type() == "text/plain" and part.get_filename() is None:
            return part
    return None


def check(msg, args):
    problems = []
    for part in msg.walk():
        if part.defects:
            problems.append("defects in %s: %r" % (part.get_content_type(), part.defects))
    if args.text is not None:
        part = letter_part(msg)
        if part is None:
            problems.append("no letter text part")
        else:
            got = part.get_content().replace("\r\n", "\n")
            want = read_text(args.text).replace("\r\n", "\n")
            if got != want:
                problems.append("letter text differs:\n got  %r\n want %r" % (got, want))
    for item in args.attachment:
        # A file name may hold "=", the scratch path the tests give does not.
        name, _, path = item.rpartition("=")
        parts = [p for p in msg.walk() if p.get_filename() == name]
        if len(parts) != 1:
            problems.append("%d parts named %r" % (len(parts), name))
            continue
        got = parts[0].get_payload(decode=True) or b""
        with open(path, "rb") as f:
            want = f.read()
        if got != want:
            problems.append("attachment %r: %d bytes decoded, %d expected, first difference at %s" % (
                name, len(got), len(want),
                next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))))
    for item in args.header:
        name, _, path = item.partition("=")
        got = str(msg.get(name, ""))
        want = read_text(path)
        if got != want:
            problems.append("header %s differs:\n got  %r\n want %r" % (name, got, want))
    return problems


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("message")
    p.add_argument("--text")
    p.add_argument("--attachment", action="append", default=[])
    p.add_argument("--header", action="append", default=[])
    args = p.parse_args()
    with open(args.message, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    problems = check(msg, args)
    if problems:
        print("\n".join(problems))
        print("structure:\n" + structure(msg))
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
