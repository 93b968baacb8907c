#include "transport/IdStack.h"

#include <atomic>
#include <mutex>

namespace {
// Built on first use, so a component constructed during static initialization already finds a
// working lock.
std::mutex& StackLock() {
    static std::mutex lock;
    return lock;
}
int gComponents = 0;
bool gStackExists = false;
bool gLibraryStarted = false;
std::atomic<const platform::NameLookup*> gNameLookup{nullptr};
}  // namespace

void TIdStack::AddComponent() {
    std::lock_guard<std::mutex> guard(StackLock());
    if (gComponents == 0) {
        gStackExists = true;
        // A library that does not start fails each socket call with its own code.
        gLibraryStarted = platform::SocketLibraryStart().Ok();
    }
    ++gComponents;
}

void TIdStack::RemoveComponent() {
    std::lock_guard<std::mutex> guard(StackLock());
    if (gComponents > 0) --gComponents;
    if (gComponents == 0 && gStackExists) {
        gStackExists = false;
        // Only a start that succeeded is paired with a stop.
        if (gLibraryStarted) platform::SocketLibraryStop();
        gLibraryStarted = false;
    }
}

int TIdStack::ComponentCount() {
    std::lock_guard<std::mutex> guard(StackLock());
    return gComponents;
}

bool TIdStack::Exists() {
    std::lock_guard<std::mutex> guard(StackLock());
    return gStackExists;
}

const platform::NameLookup& TIdStack::NameLookup() {
    const platform::NameLookup* lookup = gNameLookup.load();
    // Null stands for the system's lookup, so nothing has to be installed at startup.
    return lookup != nullptr ? *lookup : platform::SystemNameLookup();
}

void TIdStack::SetNameLookup(const platform::NameLookup* lookup) { gNameLookup.store(lookup); }

std::string TIdStack::LocalHostName() {
    const platform::Result<std::string> name = platform::LocalHostName();
    return name ? name.Value() : std::string();
}

TIdScopedNameLookup::TIdScopedNameLookup(const platform::NameLookup& lookup) : previous_(gNameLookup.load()) {
    TIdStack::SetNameLookup(&lookup);
}

// Nested scopes must end in reverse order, or an outer lookup that is already gone could be put
// back.
TIdScopedNameLookup::~TIdScopedNameLookup() { TIdStack::SetNameLookup(previous_); }
