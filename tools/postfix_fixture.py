#!/usr/bin/python3
"""Debian's Postfix with Dovecot's SASL, set up and run by the test run in a folder of its own.

  postfix_fixture.py start --state FOLDER
  postfix_fixture.py stop --state FOLDER

start makes a folder under /tmp (the servers' users must reach it, which a build tree under
/root would not allow) with the test certificates (tools/make_test_certs.sh), one Postfix instance
(its own config, queue and data directories, its log in log/postfix.log) and two Dovecot instances
that only authenticate: "plain" with Dovecot's default mechanisms (PLAIN alone) and "plainlogin"
with "auth_mechanisms = plain login". Postfix listens on 127.0.0.1 only, on free high ports:

  relay                  Debian's default relay: STARTTLS with a self-signed certificate, no login
  plain-starttls         STARTTLS, then a login over the "plain" Dovecot, as a submission port
  plain-tls              the same in TLS from the first byte, as an smtps port
  plainlogin-starttls    the same two over the "plainlogin" Dovecot
  plainlogin-tls
  loginonly-tls          TLS from the first byte, the "plainlogin" Dovecot, AUTH LOGIN alone offered
  plain-stripped         a login over the "plain" Dovecot and no STARTTLS: what a client sees of a
                         submission port through someone on the way who strips STARTTLS

Mail to any address @example.org goes into the one Maildir mail/inbox/, and its Delivered-To
header names the address (so each test case finds its own by sending to an address of its own);
the users are "engineer" with the password "pa55-w0rd" and "inzhener" with "Секрет-42".
FOLDER/servers.txt then holds "NAME VALUE" lines: "root PATH", "ca PATH", "mail PATH",
"log PATH" and a line "NAME PORT" for each listener. Without root it writes "skip REASON" instead.

stop ends every process of the instances, keeps the Postfix log as FOLDER/postfix.log and removes
the folder under /tmp. It fails when a log holds a warning or an error (kept in FOLDER/faults.txt
until the next start), so the test cases must not provoke any.
"""
import argparse
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The listeners with a login: the Dovecot behind each, TLS from the first byte or after STARTTLS,
# and the mechanisms Postfix offers of Dovecot's (empty: all).
SUBMISSION = {
    "plain-starttls": ("plain", "starttls", ""),
    "plain-tls": ("plain", "tls", ""),
    "plainlogin-starttls": ("plainlogin", "starttls", ""),
    "plainlogin-tls": ("plainlogin", "tls", ""),
    "loginonly-tls": ("plainlogin", "tls", "login"),
    "plain-stripped": ("plain", "none", ""),
}
LISTENERS = ("relay",) + tuple(SUBMISSION)
# Dovecot's default user names are ASCII; a password may be any UTF-8.
USERS = (("engineer", "pa55-w0rd"), ("inzhener", "Секрет-42"))
MAIL_UID = pwd.getpwnam("nobody").pw_uid
MAIL_GID = pwd.getpwnam("nobody").pw_gid
FAULTS = re.compile(r"\b(warning|error|fatal|panic):")


def write(path, text, mode=0o644):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


def free_ports(count):
    """Ports nobody listens on now; the kernel's ephemeral range keeps them clear of 25, 465, 587."""
    sockets = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def dovecot_config(root, name, mechanisms):
    run = os.path.join(root, "dovecot-" + name)
    os.makedirs(run)
    # Only the mechanisms line differs from Dovecot's defaults, which offer PLAIN alone.
    return "\n".join([
        "base_dir = %s/run" % run,
        "state_dir = %s/state" % run,
        "instance_name = delvorin-%s" % name,
        "log_path = %s/log/dovecot-%s.log" % (root, name),
        "protocols = none",
        "ssl = no",
        "auth_mechanisms = %s" % mechanisms if mechanisms else "",
        "passdb {",
        "  driver = passwd-file",
        "  args = scheme=PLAIN username_format=%%u %s/etc/users" % root,
        "}",
        "userdb {",
        "  driver = static",
        "  args = uid=nobody gid=nogroup home=/nonexistent",
        "}",
        "service auth {",
        "  unix_listener %s/queue/private/auth-%s {" % (root, name),
        "    mode = 0660",
        "    user = postfix",
        "    group = postfix",
        "  }",
        "}",
        "",
    ])


def main_cf(root):
    return "\n".join([
        "compatibility_level = 3.6",
        "queue_directory = %s/queue" % root,
        "data_directory = %s/data" % root,
        "maillog_file = %s/log/postfix.log" % root,
        "maillog_file_prefixes = %s/log" % root,
        "myhostname = mail.delvorin.test",
        "mydomain = delvorin.test",
        "mydestination =",
        "inet_interfaces = 127.0.0.1",
        "inet_protocols = ipv4",
        "mynetworks = 127.0.0.0/8",
        # Postfix would add a missing Message-ID or Date to mail from its own machine.
        "local_header_rewrite_clients =",
        "alias_maps =",
        "alias_database =",
        "biff = no",
        "smtpd_banner = $myhostname ESMTP",
        "smtpd_tls_security_level = may",
        # Each session logs whether it was encrypted.
        "smtpd_tls_loglevel = 1",
        "smtpd_tls_cert_file = %s/certs/good.pem" % root,
        "smtpd_tls_key_file = %s/certs/good.key" % root,
        "smtpd_sasl_type = dovecot",
        "smtpd_relay_restrictions = permit_mynetworks, permit_sasl_authenticated, defer_unauth_destination",
        "virtual_mailbox_domains = example.org",
        "virtual_mailbox_base = %s/mail" % root,
        # Every address of the domain is taken, into one Maildir.
        "virtual_mailbox_maps = static:inbox/",
        "virtual_uid_maps = static:%d" % MAIL_UID,
        "virtual_gid_maps = static:%d" % MAIL_GID,
        "",
    ])


def master_cf(root, ports):
    # Only what the listeners need; no "smtp inet" entry, so nothing listens on port 25.
    internal = """\
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
tlsmgr    unix  -       -       n       1000?   1       tlsmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
smtp      unix  -       -       n       -       -       smtp
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
virtual   unix  -       n       n       -       -       virtual
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
"""
    relay = ["127.0.0.1:%d inet n - n - - smtpd" % ports["relay"],
             "  -o syslog_name=postfix/relay",
             "  -o smtpd_tls_cert_file=%s/certs/selfsigned.pem" % root,
             "  -o smtpd_tls_key_file=%s/certs/selfsigned.key" % root]
    submission = []
    for name, (dovecot, mode, mechanisms) in SUBMISSION.items():
        submission += ["127.0.0.1:%d inet n - n - - smtpd" % ports[name],
                       "  -o syslog_name=postfix/" + name,
                       "  -o smtpd_sasl_auth_enable=yes",
                       "  -o smtpd_sasl_path=private/auth-" + dovecot,
                       "  -o smtpd_tls_auth_only=" + ("no" if mode == "none" else "yes"),
                       "  -o smtpd_recipient_restrictions=permit_sasl_authenticated,reject"]
        submission.append({"tls": "  -o smtpd_tls_wrappermode=yes",
                           "starttls": "  -o smtpd_tls_security_level=encrypt",
                           "none": "  -o smtpd_tls_security_level=none"}[mode])
        if mechanisms:
            submission.append("  -o smtpd_sasl_mechanism_filter=" + mechanisms)
    return internal + "\n".join(relay + submission) + "\n"


def run(argv):
    # The output goes to a file, not a pipe: a daemon that detaches keeps it open.
    with tempfile.TemporaryFile() as output:
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        output.seek(0)
        text = output.read().decode(errors="replace")
    if done.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), done.returncode, text))
    return text


def wait_for(what, ready, seconds=20):
    deadline = time.monotonic() + seconds
    while not ready():
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


def listens(port):
    """Whether a socket listens on 127.0.0.1:port; read from the kernel's table, since a connection
    to see it would be logged as a lost one."""
    wanted = "0100007F:%04X" % port
    with open("/proc/net/tcp") as table:
        return any(line.split()[1] == wanted and line.split()[3] == "0A" for line in list(table)[1:])


def configure(root):
    for sub in ("etc", "log", "certs", "postfix", "queue", "data"):
        os.makedirs(os.path.join(root, sub))
    run(["/bin/sh", os.path.join(HERE, "make_test_certs.sh"), os.path.join(root, "certs")])
    write(os.path.join(root, "etc/users"), "".join("%s:{PLAIN}%s::::::\n" % user for user in USERS))
    mail = os.path.join(root, "mail")
    os.makedirs(mail)
    os.chown(mail, MAIL_UID, MAIL_GID)
    postfix = pwd.getpwnam("postfix")
    os.chown(os.path.join(root, "data"), postfix.pw_uid, postfix.pw_gid)
    ports = dict(zip(LISTENERS, free_ports(len(LISTENERS))))
    write(os.path.join(root, "postfix/main.cf"), main_cf(root))
    write(os.path.join(root, "postfix/master.cf"), master_cf(root, ports))
    return ports


def start_servers(root, ports):
    # Postfix makes its queue's folders, among them private/, where Dovecot puts its sockets.
    run(["/usr/sbin/postfix", "-c", os.path.join(root, "postfix"), "check"])
    for name, mechanisms in (("plain", ""), ("plainlogin", "plain login")):
        conf = os.path.join(root, "etc/dovecot-%s.conf" % name)
        write(conf, dovecot_config(root, name, mechanisms))
        run(["/usr/sbin/dovecot", "-c", conf])
        socket_path = os.path.join(root, "queue/private/auth-" + name)
        wait_for("Dovecot's socket " + socket_path, lambda: os.path.exists(socket_path))
    run(["/usr/sbin/postfix", "-c", os.path.join(root, "postfix"), "start"])
    for name, port in ports.items():
        wait_for("Postfix on port %d (%s)" % (port, name), lambda: listens(port))


def start(args):
    os.makedirs(args.state, exist_ok=True)
    stop(args)
    if os.path.exists(os.path.join(args.state, "faults.txt")):
        os.remove(os.path.join(args.state, "faults.txt"))
    servers = os.path.join(args.state, "servers.txt")
    if os.geteuid() != 0:
        write(servers, "skip Postfix and Dovecot need root to run as their own users\n")
        print("Postfix fixture skipped: not root")
        return 0
    root = tempfile.mkdtemp(prefix="delvorin-postfix-", dir="/tmp")
    os.chmod(root, 0o755)
    write(os.path.join(args.state, "root.txt"), root + "\n")
    try:
        ports = configure(root)
        start_servers(root, ports)
        faults = log_faults(root)
        if faults:
            raise RuntimeError("Postfix or Dovecot complained at the start:\n" + "\n".join(faults))
    except (OSError, RuntimeError) as error:
        print("Postfix fixture did not start:", error, file=sys.stderr)
        stop(args)
        return 1
    lines = ["root " + root, "ca %s/certs/ca.pem" % root, "mail %s/mail" % root, "log %s/log/postfix.log" % root]
    lines += ["%s %d" % item for item in ports.items()]
    write(servers, "\n".join(lines) + "\n")
    print("Postfix fixture in %s: %s" % (root, ", ".join("%s %d" % item for item in ports.items())))
    return 0


def log_faults(root):
    faults = []
    for name in sorted(os.listdir(os.path.join(root, "log"))):
        with open(os.path.join(root, "log", name), encoding="utf-8", errors="replace") as f:
            faults += [name + ": " + line.rstrip("\n") for line in f if FAULTS.search(line)]
    return faults


def processes_of(root):
    """The processes that run with the instances' configuration: Postfix passes MAIL_CONFIG on to
    every daemon, and Dovecot's processes keep its base_dir as their working folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            environ = open("/proc/%s/environ" % pid, "rb").read()
            cwd = os.readlink("/proc/%s/cwd" % pid)
        except OSError:
            continue
        if (b"MAIL_CONFIG=" + root.encode() + b"/") in environ or cwd.startswith(root + "/"):
            found.append(int(pid))
    return found


def stop(args):
    root_file = os.path.join(args.state, "root.txt")
    faults_file = os.path.join(args.state, "faults.txt")
    if not os.path.exists(root_file):
        # A second stop (ctest's repetition of a failed test) must not pass over the first one's faults.
        if os.path.exists(faults_file):
            print(open(faults_file).read(), file=sys.stderr, end="")
            return 1
        return 0
    root = open(root_file).read().strip()
    status = 0
    if os.path.isdir(root):
        if os.path.exists(os.path.join(root, "queue/pid/master.pid")):
            subprocess.run(["/usr/sbin/postfix", "-c", os.path.join(root, "postfix"), "stop"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Both at once: "dovecot stop" would wait seconds for each.
        for name in ("plain", "plainlogin"):
            try:
                os.kill(int(open(os.path.join(root, "dovecot-%s/run/master.pid" % name)).read()), signal.SIGTERM)
            except (OSError, ValueError):
                pass
        try:
            wait_for("the end of Postfix and Dovecot", lambda: not processes_of(root), 15)
        except RuntimeError as error:
            print(error, "; killing", processes_of(root), file=sys.stderr)
            for pid in processes_of(root):
                os.kill(pid, signal.SIGKILL)
            status = 1
        faults = log_faults(root) if os.path.isdir(os.path.join(root, "log")) else []
        log = os.path.join(root, "log/postfix.log")
        if os.path.exists(log):
            shutil.copyfile(log, os.path.join(args.state, "postfix.log"))
        if faults:
            write(faults_file, "Postfix or Dovecot logged faults:\n" + "\n".join(faults) + "\n")
            print(open(faults_file).read(), file=sys.stderr, end="")
            status = 1
        shutil.rmtree(root, ignore_errors=True)
    os.remove(root_file)
    servers = os.path.join(args.state, "servers.txt")
    if os.path.exists(servers):
        os.remove(servers)
    return status


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("action", choices=["start", "stop"])
    p.add_argument("--state", required=True, help="where the servers' ports and paths are written")
    args = p.parse_args()
    return start(args) if args.action == "start" else stop(args)


if __name__ == "__main__":
    sys.exit(main())
