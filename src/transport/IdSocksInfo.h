#pragma once
// Proxy settings of a socket handler; version 0 is a direct connection, the only kind made here.
#include <string>

struct TIdSocksInfo {
    int Version = 0;
    std::string Host;
    int Port = 1080;
};
