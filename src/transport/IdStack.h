#pragma once
// The process-wide socket stack: created with the first live component, freed with the last.
#include <string>

#include "platform/Socket.h"

class TIdStack {
public:
    // Both run under one process-wide lock together with the component count.
    static void AddComponent();
    static void RemoveComponent();
    static int ComponentCount();
    // True while the stack object exists.
    static bool Exists();

    // The name lookup every socket handler uses; the system's unless one was put in place.
    static const platform::NameLookup& NameLookup();
    // Null restores the system's lookup; the lookup must outlive its use.
    static void SetNameLookup(const platform::NameLookup* lookup);

    // This machine's name; empty when the system cannot tell it.
    static std::string LocalHostName();
};

// Puts a lookup in place for its lifetime and restores the previous one.
class TIdScopedNameLookup {
public:
    explicit TIdScopedNameLookup(const platform::NameLookup& lookup);
    ~TIdScopedNameLookup();
    TIdScopedNameLookup(const TIdScopedNameLookup&) = delete;
    TIdScopedNameLookup& operator=(const TIdScopedNameLookup&) = delete;

private:
    const platform::NameLookup* previous_;
};
