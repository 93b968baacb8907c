/*
 * Writes the four bytes of an address, first to last, as decimal numbers joined by dots.
 */
#include "platform/HostLookup.h"

namespace platform {

std::string DottedAddress(const Ipv4Address& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

}  // namespace platform
