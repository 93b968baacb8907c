#pragma once
// The pieces of a scripted SMTP dialogue that many tests share, so that each test writes out only
// the part it is about. See ScriptedPeer.h for the transcript's lines.
#include <string>
#include <vector>

namespace testsupport {

// One mail transaction after the introduction up to the message text, each step accepted: RSET,
// the login lines when given, MAIL FROM, one RCPT TO for each recipient and DATA.
inline std::string SmtpTransactionToData(const std::string& from = "sender@example.org",
                                         const std::vector<std::string>& to = {"engineer@example.org"},
                                         const std::string& login = "") {
    std::string script = "C: RSET\nS: 250 reset\n" + login;
    script += "C: MAIL FROM:<" + from + ">\nS: 250 sender ok\n";
    for (const std::string& recipient : to) script += "C: RCPT TO:<" + recipient + ">\nS: 250 recipient ok\n";
    return script + "C: DATA\nS: 354 go ahead\n";
}

// The same and the message text up to "."; what the server says to the text comes after it.
inline std::string SmtpTransaction(const std::string& from = "sender@example.org",
                                   const std::vector<std::string>& to = {"engineer@example.org"},
                                   const std::string& login = "") {
    return SmtpTransactionToData(from, to, login) + "!until .\n";
}

// AUTH PLAIN with its initial response (base64 of NUL, name, NUL, password), accepted.
inline std::string SmtpPlainLogin(const std::string& initialResponse) {
    return "C: AUTH PLAIN " + initialResponse + "\nS: 235 welcome\n";
}

// The orderly end after a delivered message: the text accepted, QUIT answered, the client's close.
inline const std::string SmtpQueuedAndQuit = "S: 250 queued\nC: QUIT\nS: 221 bye\n!eof\n";

}  // namespace testsupport
