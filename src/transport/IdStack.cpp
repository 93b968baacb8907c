#include "transport/IdStack.h"

#include <mutex>

namespace {
std::mutex& StackLock() {
    static std::mutex lock;
    return lock;
}
int gComponents = 0;
bool gStackExists = false;
}  // namespace

void TIdStack::AddComponent() {
    std::lock_guard<std::mutex> guard(StackLock());
    if (gComponents == 0) gStackExists = true;
    ++gComponents;
}

void TIdStack::RemoveComponent() {
    std::lock_guard<std::mutex> guard(StackLock());
    if (gComponents > 0) --gComponents;
    if (gComponents == 0) gStackExists = false;
}

int TIdStack::ComponentCount() {
    std::lock_guard<std::mutex> guard(StackLock());
    return gComponents;
}

bool TIdStack::Exists() {
    std::lock_guard<std::mutex> guard(StackLock());
    return gStackExists;
}
