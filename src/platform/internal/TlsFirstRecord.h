#pragma once
// What both systems' TLS share of the start of a handshake; for platform/ alone.
#include <string>
#include <string_view>

#include "platform/Tls.h"

namespace platform::internal {

enum class FirstBytes { TooFew, Tls, NotTls };

// Whether what the server sent first can begin a TLS record: a handshake message or an alert of
// version 3.x. A plain-text server is told by its first byte or two, without waiting for more.
FirstBytes JudgeFirstBytes(std::string_view received);

// The first line a server without TLS sent, printable and short enough for a message.
std::string PlainTextExcerpt(std::string_view received);

// The limit of the whole handshake: the caller's, but never more than the settings allow.
int HandshakeLimit(int limitMs, const TlsClientSettings& settings);

}  // namespace platform::internal
