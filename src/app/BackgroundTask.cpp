/*
 * Runs one work at a time: Start launches the thread and the timer, the thread sets finished_, and
 * Poll then joins it and calls done.
 */
#include "app/BackgroundTask.h"

#include <utility>

TBackgroundTask::TBackgroundTask(platform::TimerService& timers) : poll_(timers, false, PollIntervalMs) {
    poll_.OnTimer = [this] { Poll(); };
}

TBackgroundTask::~TBackgroundTask() {
    stop_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void TBackgroundTask::RequestStop() {
    if (!busy_) return;
    // busy_ stays set until Poll has joined the thread, so Start is ignored meanwhile.
    stop_.request_stop();
    done_ = nullptr;
}

void TBackgroundTask::Start(std::function<void(std::stop_token)> work, std::function<void(std::exception_ptr)> done) {
    if (busy_) return;
    busy_ = true;
    finished_ = false;
    error_ = nullptr;
    done_ = std::move(done);
    stop_ = std::stop_source();
    thread_ = std::thread([this, work = std::move(work), stop = stop_.get_token()] {
        try {
            work(stop);
        } catch (...) {
            error_ = std::current_exception();
        }
        // Released after error_ is written, so a Poll that reads true also sees the exception.
        finished_.store(true, std::memory_order_release);
    });
    poll_.SetEnabled(true);
}

void TBackgroundTask::Poll() {
    if (!finished_.load(std::memory_order_acquire)) return;
    poll_.SetEnabled(false);
    thread_.join();
    busy_ = false;
    // Emptied before the call, so done may itself Start new work without losing the new done_.
    const auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::exchange(error_, nullptr));
}
