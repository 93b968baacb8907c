#pragma once
// Work that must not hold the window's thread, such as a network dialogue: it runs on a thread of
// its own, and its end comes back to the window's thread through a timer of the event loop, so the
// window's events go on meanwhile.
#include <atomic>
#include <exception>
#include <functional>
#include <stop_token>
#include <thread>

#include "app/Timer.h"
#include "platform/Timers.h"

class TBackgroundTask {
public:
    explicit TBackgroundTask(platform::TimerService& timers);
    // Asks work that still runs to stop, and waits for it.
    ~TBackgroundTask();
    TBackgroundTask(const TBackgroundTask&) = delete;
    TBackgroundTask& operator=(const TBackgroundTask&) = delete;

    bool Busy() const noexcept { return busy_; }
    // work runs on another thread and may touch nothing the window's thread uses; done runs on the
    // window's thread once work has returned, with what work raised (or null). Ignored while busy.
    void Start(std::function<void(std::stop_token stop)> work, std::function<void(std::exception_ptr error)> done);
    // Tells the work to stop (through its token) and forgets done: what it brings back is not wanted.
    void RequestStop();

    // How often the window's thread looks whether the work has ended.
    static constexpr int PollIntervalMs = 50;

private:
    void Poll();

    TTimer poll_;
    std::thread thread_;
    std::stop_source stop_;
    std::atomic<bool> finished_{false};
    std::exception_ptr error_;
    std::function<void(std::exception_ptr)> done_;
    bool busy_ = false;
};
