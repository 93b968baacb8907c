#pragma once
// Counts on the window message loop: one hidden window owns a Win32 timer per count.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/Timers.h"

namespace win32view {

class Win32TimerService final : public platform::TimerService {
public:
    Win32TimerService();
    ~Win32TimerService() override;
    Win32TimerService(const Win32TimerService&) = delete;
    Win32TimerService& operator=(const Win32TimerService&) = delete;

    std::unique_ptr<platform::TimerHandle> CreateTimer(std::function<void()> onTick) override;

    class Count;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Deliver(UINT_PTR id, unsigned generation);

    HWND window_ = nullptr;
    UINT_PTR nextId_ = 1;
    std::map<UINT_PTR, Count*> counts_;
};

}  // namespace win32view
