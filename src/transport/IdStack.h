#pragma once
// The process-wide socket stack: created with the first live component, freed with the last.

class TIdStack {
public:
    // Both run under one process-wide lock together with the component count.
    static void AddComponent();
    static void RemoveComponent();
    static int ComponentCount();
    // True while the stack object exists.
    static bool Exists();
};
