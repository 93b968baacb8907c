#include "platform/HostLookup.h"

#include "platform/Socket.h"
#include "platform/internal/SocketAddress.h"

namespace platform {

namespace {

class SystemHostResolver final : public HostResolver {
public:
    std::optional<IpAddress> FirstAddress(const std::string& host) const override {
        // Before the system's lookup, which reads "010.1.0.1" as octal.
        if (const auto numeric = ParseIpAddress(host)) return numeric;
        const bool started = SocketLibraryStart().Ok();
        const Result<std::vector<std::string>> found = internal::ResolveAll(host);
        if (started) SocketLibraryStop();
        if (!found) return std::nullopt;
        return ParseIpAddress(found.Value().front());
    }
};

}  // namespace

const HostResolver& SystemResolver() {
    static const SystemHostResolver resolver;
    return resolver;
}

}  // namespace platform
