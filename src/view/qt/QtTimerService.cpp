#include "view/qt/QtTimerService.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <utility>

namespace qtview {

namespace {

class QtTimerHandle final : public platform::TimerHandle {
public:
    explicit QtTimerHandle(std::function<void()> onTick) : onTick_(std::move(onTick)) {
        timer_.setTimerType(Qt::PreciseTimer);
        // Qt activates a timer again only after its handler has returned, and a late timer
        // fires once, not once per missed interval: at most one tick is ever pending.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    void Start(int intervalMs) override {
        running_ = true;
        timer_.start(intervalMs);
    }

    void Stop() override {
        running_ = false;
        timer_.stop();
    }

private:
    void Tick() {
        // A tick that was due in the same pass of the loop as a Stop must not arrive.
        if (!running_) return;
        try {
            if (onTick_) onTick_();
        } catch (const std::exception& error) {
            // The models show their own errors; one that slips past must not unwind Qt's loop.
            qCritical("timer handler failed: %s", error.what());
        }
    }

    std::function<void()> onTick_;
    QTimer timer_;
    bool running_ = false;
};

}  // namespace

std::unique_ptr<platform::TimerHandle> QtTimerService::CreateTimer(std::function<void()> onTick) {
    return std::make_unique<QtTimerHandle>(std::move(onTick));
}

}  // namespace qtview
