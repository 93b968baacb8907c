#pragma once
// Why a delivery attempt failed, in the user's words: the line after each failure line of
// maillog.txt, and what a view shows when a letter did not go.
#include <exception>
#include <string>

namespace delivery {

// The reachability check got no echo answer and found the SMTP port closed (or no such name).
struct ServerUnreachable {
    std::string Server;  // the host, as the user typed it
    int Port = 25;       // the one the mail goes to
};

// The update left no CONS*.USR in receive/.
struct UsrFileMissing {};

// A Russian phrase in the code page, starting in lower case so that it reads after "Причина: ";
// one line, whatever the server sent.
std::string FailureReason(const ServerUnreachable& failure);
std::string FailureReason(const UsrFileMissing& failure);
// An error of the mail job or of the files it reads: the connection refused, timed out or cut,
// the server's reply with its code, the file that could not be opened, what went wrong with TLS (a
// refused certificate with what it takes to accept it); anything else by its message. A refused
// connection names the port the mail went to where it is known.
std::string FailureReason(const std::exception& error);
std::string FailureReason(const std::exception& error, int port);

// "Причина: " and the reason: the log's line after a failure line.
std::string FailureReasonLine(const std::string& reason);

// The error box of a failure that ends the job: "USR не отправлен." and the reason line.
std::string JobFailureText(const std::string& reason);

}  // namespace delivery
