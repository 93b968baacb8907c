#pragma once
// Whether a server certificate stands for the host the connection went to: one rule for every
// system, fed with the names that system's certificate library reads out.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CertificateNames {
    std::vector<std::string> Dns;          // alternative names of type DNS, as written ("*.example.org")
    std::vector<std::string> Addresses;    // alternative names of type IP address: 4 or 16 bytes each
    std::vector<std::string> CommonNames;  // of the subject
};

// An IPv4 or IPv6 address rather than a name (brackets allowed): never sent as the server name,
// and matched only by an address entry.
bool IsAddressHost(std::string_view host);

// An address host by an address entry of the same bytes; a name by a DNS entry, or, only when the
// certificate has no DNS entry at all, by a common name. Names compare without regard to ASCII
// case; a wildcard stands for exactly one whole first label ("*.example.org" for
// "mail.example.org", never for "example.org", "a.mail.example.org" or a part of a label) and
// needs two labels after it. A name with anything but printable ASCII matches nothing.
bool CertificateNamesHost(const CertificateNames& names, std::string_view host);

}  // namespace platform
