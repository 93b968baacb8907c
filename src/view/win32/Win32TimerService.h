#pragma once
// Counts on the window message loop: one hidden window owns a Win32 timer per count.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/Timers.h"
#include "view/win32/OwnedWindow.h"

namespace win32view {

class Win32TimerService final : public platform::TimerService, private OwnedWindow {
public:
    // Throws base::Exception when its window cannot be created: counts that never tick must not
    // pass for a running program.
    Win32TimerService();
    ~Win32TimerService() override;

    std::unique_ptr<platform::TimerHandle> CreateTimer(std::function<void()> onTick) override;

    class Count;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Deliver(UINT_PTR id, unsigned generation);

    UINT_PTR nextId_ = 1;
    std::map<UINT_PTR, Count*> counts_;
};

}  // namespace win32view
