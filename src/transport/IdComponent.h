#pragma once
// The base of the network components and the part encoders: owner and name, status and work events.
#include <cstdint>
#include <functional>
#include <string>

class TIdBaseComponent {
public:
    explicit TIdBaseComponent(TIdBaseComponent* owner = nullptr) : owner_(owner) {}
    virtual ~TIdBaseComponent() = default;
    TIdBaseComponent(const TIdBaseComponent&) = delete;
    TIdBaseComponent& operator=(const TIdBaseComponent&) = delete;

    TIdBaseComponent* Owner() const noexcept { return owner_; }
    std::string Name;

private:
    TIdBaseComponent* owner_;
};

enum class TIdStatus {
    hsResolving,
    hsConnecting,
    hsConnected,
    hsDisconnecting,
    hsDisconnected,
    hsStatusText,
    ftpTransfer,
    ftpReady,
    ftpAborted
};

enum class TWorkMode { wmRead, wmWrite };

using TIdStatusEvent = std::function<void(TIdBaseComponent* ASender, TIdStatus AStatus, const std::string& AStatusText)>;
using TWorkBeginEvent = std::function<void(TIdBaseComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCountMax)>;
using TWorkEvent = std::function<void(TIdBaseComponent* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount)>;
using TWorkEndEvent = std::function<void(TIdBaseComponent* ASender, TWorkMode AWorkMode)>;

class TIdComponent : public TIdBaseComponent {
public:
    // The first live component creates the process-wide socket stack, the last one frees it.
    explicit TIdComponent(TIdBaseComponent* owner = nullptr);
    ~TIdComponent() override;

    TIdStatusEvent OnStatus;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;

    // The status text with %s replaced by the argument; nothing is formatted without a handler.
    void ReportStatus(TIdStatus status, const std::string& argument = std::string());
    static std::string StatusText(TIdStatus status, const std::string& argument);

    void BeginWork(TWorkMode mode, std::int64_t countMax = 0);
    // Inline: it comes with every write of a line.
    void DoWork(TWorkMode mode, std::int64_t count) {
        WorkState& w = work_[Index(mode)];
        if (w.Nesting == 0) return;
        w.Count += count;
        if (OnWork) OnWork(this, mode, w.Count);
    }
    void EndWork(TWorkMode mode);

    int WorkNesting(TWorkMode mode) const noexcept { return work_[Index(mode)].Nesting; }

    // The count of live components (for tests of the stack's lifetime).
    static int LiveCount();

private:
    struct WorkState {
        int Nesting = 0;
        std::int64_t CountMax = 0;
        std::int64_t Count = 0;
    };
    static int Index(TWorkMode mode) noexcept { return mode == TWorkMode::wmRead ? 0 : 1; }
    WorkState work_[2];
};
