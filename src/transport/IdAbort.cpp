/*
 * Keeps the calling thread's current stop token; each scope installs its own and puts the previous
 * one back, so scopes must nest.
 */
#include "transport/IdAbort.h"

#include <utility>

namespace {

thread_local std::stop_token current;

}  // namespace

TIdAbortScope::TIdAbortScope(std::stop_token stop) : previous_(std::exchange(current, stop)), sockets_(stop) {}

TIdAbortScope::~TIdAbortScope() { current = std::move(previous_); }

bool TIdAbortScope::Possible() { return current.stop_possible(); }

void TIdAbortScope::Check() {
    if (current.stop_requested()) throw EIdAborted();
}
