#pragma once
// A new message identifier for each message sent, so that servers and readers can tell messages
// apart and large mailbox services take them at all.
#include <string>
#include <string_view>

// "<" 32 random hex digits "@" the sender's domain ">". A sender without a usable domain gets a
// domain that can belong to nobody.
std::string NewMessageId(std::string_view senderAddress);
