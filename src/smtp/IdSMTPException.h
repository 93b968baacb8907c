#pragma once
// The client's own refusals to log in. Each is a type of its own, so that a caller at the desk can
// tell them from the server's replies and ask the engineer what to do.
#include <string>
#include <utility>

#include "transport/IdException.h"

// The server offers AUTH, but with neither PLAIN nor LOGIN.
class EIdSMTPNoLoginMechanism : public EIdException {
public:
    explicit EIdSMTPNoLoginMechanism(std::string offered)
        : EIdException("The server offers no login mechanism of ours (PLAIN, LOGIN), only: " + offered),
          offered_(std::move(offered)) {}
    // The mechanisms it offers, blank-separated, as its EHLO reply lists them.
    const std::string& Offered() const noexcept { return offered_; }

private:
    std::string offered_;
};

// A login is set, and the connection to a server that is not on this machine is not encrypted:
// the password would cross the network readable by anyone on the way.
class EIdSMTPLoginUnencrypted : public EIdException {
public:
    explicit EIdSMTPLoginUnencrypted(std::string host)
        : EIdException("The login to " + host + " would go unencrypted: the server offers no STARTTLS."),
          host_(std::move(host)) {}
    const std::string& Host() const noexcept { return host_; }

private:
    std::string host_;
};
