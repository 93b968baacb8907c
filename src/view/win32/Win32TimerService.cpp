#include "view/win32/Win32TimerService.h"

#include <exception>
#include <utility>

namespace win32view {

namespace {

constexpr wchar_t kWindowClass[] = L"DelvorinTimers";
// A tick that fell due while its own handler ran (in a modal box), delivered after it returns.
constexpr UINT kPendingTick = WM_APP + 1;

}  // namespace

class Win32TimerService::Count final : public platform::TimerHandle {
public:
    Count(Win32TimerService& service, UINT_PTR id, std::function<void()> onTick)
        : service_(service), id_(id), onTick_(std::move(onTick)) {}
    ~Count() override {
        Stop();
        service_.counts_.erase(id_);
    }

    void Start(int intervalMs) override {
        // SetTimer on the same id replaces the count, so it starts afresh.
        running_ = SetTimer(service_.Handle(), id_, static_cast<UINT>(intervalMs), nullptr) != 0;
        pending_ = false;
        ++generation_;
    }

    void Stop() override {
        running_ = false;
        pending_ = false;
        ++generation_;
        KillTimer(service_.Handle(), id_);
    }

    // generation is that of a pending tick, 0 for the count's own expiry.
    void Expired(unsigned generation) {
        if (!running_) return;  // a WM_TIMER already in the queue when the count stopped
        if (generation != 0 && generation != generation_) return;  // the count restarted since
        if (inHandler_) {
            // At most one tick waits; it comes when the handler has returned.
            pending_ = true;
            return;
        }
        inHandler_ = true;
        try {
            if (onTick_) onTick_();
        } catch (const std::exception&) {
            // The models show their own errors; one that slips past must not unwind the loop.
        }
        inHandler_ = false;
        if (pending_ && running_) {
            pending_ = false;
            PostMessageW(service_.Handle(), kPendingTick, id_, generation_);
        }
    }

private:
    Win32TimerService& service_;
    UINT_PTR id_;
    std::function<void()> onTick_;
    bool running_ = false;
    bool inHandler_ = false;
    bool pending_ = false;
    unsigned generation_ = 1;
};

Win32TimerService::Win32TimerService() {
    WindowClass windowClass;
    windowClass.name = kWindowClass;
    CreateOwnWindow(windowClass, {0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE, 0});
}

Win32TimerService::~Win32TimerService() { DestroyOwnWindow(); }

std::unique_ptr<platform::TimerHandle> Win32TimerService::CreateTimer(std::function<void()> onTick) {
    const UINT_PTR id = nextId_++;
    auto count = std::make_unique<Count>(*this, id, std::move(onTick));
    counts_[id] = count.get();
    return count;
}

void Win32TimerService::Deliver(UINT_PTR id, unsigned generation) {
    const auto found = counts_.find(id);
    if (found != counts_.end()) found->second->Expired(generation);
}

LRESULT Win32TimerService::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER || message == kPendingTick) {
        Deliver(static_cast<UINT_PTR>(wParam), message == WM_TIMER ? 0 : static_cast<unsigned>(lParam));
        return 0;
    }
    return DefaultMessage(message, wParam, lParam);
}

}  // namespace win32view
