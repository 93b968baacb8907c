#!/usr/bin/python3
"""A real SMTP server for tests, on loopback only: 127.0.0.1, or ::1 with --host ::1.

Every accepted message is written to the output folder as NNNN.eml (the data as received,
transparency dots removed) with NNNN.env beside it (envelope: "mail-from", "rcpt-to" and
"login" lines, the login in UTF-8, as servers compare it). The chosen port is printed on stdout, alone on a line, once the server listens.
With --tls-cert and --tls-key it speaks TLS: --tls starttls offers STARTTLS and takes neither a login
nor mail before it; --tls implicit speaks TLS from the first byte. --tls-version 1.1 speaks TLS 1.1 and
nothing newer, as an outdated server does. --tls-ask-client-cert asks the client for a certificate
and goes on without one.
Ends on SIGTERM or SIGINT, or when stdin reaches its end (so it never outlives its parent).
"""
import argparse
import asyncio
import logging
import os
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, "%04d" % self.count)
        login = session.auth_data.login.decode("utf-8", "replace") if isinstance(session.auth_data, LoginPassword) else ""
        lines = ["mail-from " + envelope.mail_from]
        lines += ["rcpt-to " + rcpt for rcpt in envelope.rcpt_tos]
        lines.append("login " + login)
        # Written under temporary names first so that a reader never sees a half-written file.
        for suffix, data in ((".eml", envelope.original_content),
                             (".env", ("\n".join(lines) + "\n").encode("utf-8"))):
            with open(stem + suffix + ".part", "wb") as f:
                f.write(data)
            os.replace(stem + suffix + ".part", stem + suffix)
        return "250 OK message accepted"


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode("utf-8")
              and auth_data.password == password.encode("utf-8"))
        if ok:
            return AuthResult(success=True, auth_data=auth_data)
        # Without a message of its own a refusal is answered only after a long delay.
        return AuthResult(success=False, handled=False, message="535 5.7.8 Authentication credentials invalid")
    return authenticate


async def serve(args):
    os.makedirs(args.folder, exist_ok=True)
    handler = Saver(args.folder)
    options = dict(data_size_limit=args.size, decode_data=False, hostname="test.server")
    if args.user is not None:
        # AUTH is offered on a plain connection only when TLS is not required for it.
        options.update(auth_require_tls=False, authenticator=make_authenticator(args.user, args.password or ""),
                       auth_required=args.auth_required)
    context = None
    if args.tls is not None:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        if args.tls_ask_client_cert:
            context.verify_mode = ssl.CERT_OPTIONAL
            context.load_verify_locations(args.tls_cert)
        if args.tls_version == "1.1":
            context.minimum_version = context.maximum_version = ssl.TLSVersion.TLSv1_1
            # The system's policy forbids what TLS 1.1 needs unless told otherwise.
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
    if args.tls == "starttls":
        options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(handler, **options), host=args.host, port=args.port,
                                      ssl=context if args.tls == "implicit" else None)
    print(server.sockets[0].getsockname()[1], flush=True)

    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    loop.add_reader(sys.stdin.fileno(), lambda: stop.set() if not os.read(sys.stdin.fileno(), 4096) else None)
    await stop.wait()
    server.close()


def main():
    # Plain-text AUTH on loopback is the point of these tests.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--folder", required=True, help="where received messages are written")
    p.add_argument("--host", choices=("127.0.0.1", "::1"), default="127.0.0.1", help="the loopback address to listen on")
    p.add_argument("--port", type=int, default=0, help="port on that address (0: any free port)")
    p.add_argument("--user", help="offer AUTH LOGIN and accept this user")
    p.add_argument("--password", help="the password of --user")
    p.add_argument("--auth-required", action="store_true", help="refuse mail before a login")
    p.add_argument("--size", type=int, default=64 * 1024 * 1024, help="largest message in bytes")
    p.add_argument("--tls", choices=("starttls", "implicit"), help="speak TLS, after STARTTLS or from the start")
    p.add_argument("--tls-cert", help="the server's certificate (PEM)")
    p.add_argument("--tls-key", help="its private key (PEM)")
    p.add_argument("--tls-version", choices=("1.1",), help="speak only this outdated TLS version")
    p.add_argument("--tls-ask-client-cert", action="store_true", help="ask for a client certificate, optional")
    args = p.parse_args()
    if args.auth_required and args.user is None:
        p.error("--auth-required needs --user")
    if args.tls is not None and not (args.tls_cert and args.tls_key):
        p.error("--tls needs --tls-cert and --tls-key")
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
