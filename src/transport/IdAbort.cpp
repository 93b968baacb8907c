#include "transport/IdAbort.h"

#include <utility>

namespace {

// A plain pointer to the scope's own token, so nothing is left to destroy at thread exit (see
// platform/WaitStop.cpp).
thread_local const std::stop_token* current = nullptr;

}  // namespace

TIdAbortScope::TIdAbortScope(std::stop_token stop)
    : stop_(std::move(stop)), previous_(std::exchange(current, &stop_)), sockets_(stop_) {}

TIdAbortScope::~TIdAbortScope() { current = previous_; }

bool TIdAbortScope::Possible() { return current != nullptr && current->stop_possible(); }

void TIdAbortScope::Check() {
    if (current != nullptr && current->stop_requested()) throw EIdAborted();
}
