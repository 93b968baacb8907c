#pragma once
// A name lookup that answers from a table, so that no test depends on the machine's resolver.
#include <map>
#include <string>
#include <vector>

#include "platform/Socket.h"

namespace testsupport {

class FakeNameLookup : public platform::NameLookup {
public:
    // Names not in the table are not found (11001).
    std::map<std::string, std::vector<std::string>> Addresses;
    mutable int Lookups = 0;

    platform::Result<std::vector<std::string>> Lookup(const std::string& name) const override {
        ++Lookups;
        const auto found = Addresses.find(name);
        if (found == Addresses.end()) return platform::SocketError(platform::sockerr::HostNotFound);
        return found->second;
    }
};

}  // namespace testsupport
