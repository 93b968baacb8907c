#pragma once
// Debian's Postfix with Dovecot's SASL as tools/postfix_fixture.py runs them for the whole test run
// (the ctest fixture "postfix"), read from what the fixture wrote in the build folder. The files
// are on the Linux side; a Windows program under Wine reads them through the drive Z:.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace support {

class PostfixServers {
public:
    // Raises std::runtime_error when the fixture has not started.
    PostfixServers();

    // Why the servers cannot run on this machine; empty when they run.
    const std::string& SkipReason() const noexcept { return skip_; }
    // The port of a listener of tools/postfix_fixture.py: "relay", "plain-starttls", "plain-tls", "plain-stripped"...
    int Port(const std::string& listener) const;
    // The test authority that signed the submission listeners' certificate, as PEM text.
    std::string AuthorityPem() const;

    // The message delivered to the recipient (by its Delivered-To), once it is in the Maildir; a path
    // this program opens. Raises std::runtime_error when none comes within the limit.
    std::string WaitForMessage(const std::string& recipient, int limitMs) const;
    // What Postfix logged about that delivery, once the session that brought it has ended: the
    // session's lines from its connect to its disconnect, and every line of its queue entry.
    std::vector<std::string> DeliveryLog(const std::string& recipient, int limitMs) const;
    // How many lines Postfix has logged so far: where a session that starts now will be found.
    std::size_t LogLength() const;
    // The lines of the first session on the listener that began after line from of the log, once it
    // has ended: for a session that delivered nothing. Raises std::runtime_error after the limit.
    std::vector<std::string> SessionLog(const std::string& listener, std::size_t from, int limitMs) const;

private:
    std::string Value(const std::string& key) const;

    std::map<std::string, std::string> values_;
    std::string skip_;
};

// A recipient of the servers' domain that no other test case or run uses: "NAME-RANDOM@example.org".
std::string UniqueRecipient(const std::string& name);

}  // namespace support
