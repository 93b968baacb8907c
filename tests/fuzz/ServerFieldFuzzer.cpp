// The server field as a user may type it: it parses or is refused with EConvertError; a host the
// field check takes holds no blank or control character, and an address in it is written back in
// one short form that reads as the same address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "delivery/MailServerSettings.h"
#include "fuzz/FuzzSupport.h"
#include "platform/IpAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto address = platform::ParseIpAddress(text)) {
        const std::string written = platform::IpAddressText(*address);
        const auto again = platform::ParseIpAddress(written);
        fuzz::Check(again.has_value() && *again == *address, "an address written back reads as itself", text);
        fuzz::Check(platform::IpAddressText(*again) == written, "the short form is written once", written);
    }

    delivery::MailServerAddress server;
    try {
        server = delivery::ParseServerField(text, 25);
    } catch (const base::EConvertError&) {
        return 0;
    }
    fuzz::Check(server.Port >= 1, "a port from 1 to 65535", text);
    if (!delivery::IsServerHost(server.Host)) return 0;
    fuzz::Check(!server.Host.empty() && !delivery::HasControlOrBlank(server.Host), "a usable host", server.Host);
    fuzz::Check(text.find(server.Host) != std::string::npos, "the host is taken from the field", text);
    if (server.Host.find(':') != std::string::npos)
        fuzz::Check(platform::IsIPv6Literal(server.Host), "a host with a colon is an IPv6 address", server.Host);
    return 0;
}
