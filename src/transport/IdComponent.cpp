/*
 * Counts live components in the socket stack and turns status and work changes into handler calls.
 * Work is kept per direction, so reads and writes nest independently. Each BeginWork needs its
 * EndWork, and handlers hear of the outermost pair alone, with the DoWork totals in between.
 */
#include "transport/IdComponent.h"

#include "transport/IdStack.h"

TIdComponent::TIdComponent(TIdBaseComponent* owner) : TIdBaseComponent(owner) { TIdStack::AddComponent(); }

TIdComponent::~TIdComponent() { TIdStack::RemoveComponent(); }

int TIdComponent::LiveCount() { return TIdStack::ComponentCount(); }

std::string TIdComponent::StatusText(TIdStatus status, const std::string& argument) {
    switch (status) {
        case TIdStatus::hsResolving: return "Resolving hostname " + argument + ".";
        case TIdStatus::hsConnecting: return "Connecting to " + argument + ".";
        case TIdStatus::hsConnected: return "Connected.";
        case TIdStatus::hsDisconnecting: return "Disconnecting.";
        case TIdStatus::hsDisconnected: return "Disconnected.";
        case TIdStatus::hsStatusText:
        case TIdStatus::ftpTransfer:
        case TIdStatus::ftpReady:
        case TIdStatus::ftpAborted: return argument;
    }
    return argument;
}

void TIdComponent::ReportStatus(TIdStatus status, const std::string& argument) {
    if (!OnStatus) return;
    OnStatus(this, status, StatusText(status, argument));
}

// A nested call only deepens the count: after BeginWork with 100, an inner one with 20 raises no
// event, and its 20 is dropped.
void TIdComponent::BeginWork(TWorkMode mode, std::int64_t countMax) {
    WorkState& w = work_[Index(mode)];
    ++w.Nesting;
    if (w.Nesting == 1) {
        w.CountMax = countMax;
        w.Count = 0;
        if (OnWorkBegin) OnWorkBegin(this, mode, countMax);
    }
}

void TIdComponent::EndWork(TWorkMode mode) {
    WorkState& w = work_[Index(mode)];
    // The handler runs before the depth drops, so work done inside it still counts. An EndWork
    // without a begin leaves the depth at 0.
    if (w.Nesting == 1 && OnWorkEnd) OnWorkEnd(this, mode);
    if (w.Nesting > 0) --w.Nesting;
}
