#include "view/win32/OwnedWindow.h"

#include "base/CodePage1251.h"
#include "base/Exception.h"
#include "view/win32/WideText.h"

namespace win32view {

namespace {

std::wstring SystemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length > 0 ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L'.' ||
                               reason.back() == L' '))
        reason.pop_back();
    return reason;
}

void RegisterOwnClass(const WindowClass& windowClass, WNDPROC procedure) {
    WNDCLASSEXW entry{};
    entry.cbSize = sizeof(entry);
    entry.lpfnWndProc = procedure;
    entry.hInstance = GetModuleHandleW(nullptr);
    entry.hCursor = windowClass.cursor != nullptr ? windowClass.cursor : LoadCursorW(nullptr, IDC_ARROW);
    entry.hbrBackground = windowClass.background;
    entry.hIcon = windowClass.icon;
    entry.hIconSm = windowClass.smallIcon;
    entry.lpszClassName = windowClass.name;
    // A second window of a class, or a second program object in one process, finds it registered.
    SetLastError(ERROR_SUCCESS);
    if (RegisterClassExW(&entry) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        ThrowWindowError("Не удалось зарегистрировать класс окна", windowClass.name);
}

HWND Create(const wchar_t* windowClass, const WindowPlace& place, void* target) {
    SetLastError(ERROR_SUCCESS);  // a refusal may leave no code of its own
    HWND window = CreateWindowExW(place.exStyle, windowClass, place.caption.c_str(), place.style, place.x, place.y,
                                  place.width, place.height, place.parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)), GetModuleHandleW(nullptr),
                                  target);
    if (window == nullptr) ThrowWindowError("Не удалось создать окно", windowClass);
    return window;
}

}  // namespace

void ThrowWindowError(const char* utf8What, const wchar_t* name) {
    const DWORD error = GetLastError();
    std::wstring text = ToWide(base::W(utf8What)) + L" \"" + name + L"\"";
    if (error != ERROR_SUCCESS) {
        const std::wstring reason = SystemReason(error);
        text += reason.empty() ? L"" : L": " + reason;
        text += L" (" + std::to_wstring(error) + L")";
    }
    text += L".";
    throw base::Exception(FromWide(text));
}

OwnedWindow::~OwnedWindow() { DestroyOwnWindow(); }

void OwnedWindow::CreateOwnWindow(const WindowClass& windowClass, const WindowPlace& place) {
    RegisterOwnClass(windowClass, WindowProc);
    window_ = Create(windowClass.name, place, this);
}

void OwnedWindow::DestroyOwnWindow() {
    if (window_ == nullptr) return;
    HWND window = window_;
    window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

LRESULT OwnedWindow::DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window_, message, wParam, lParam);
}

// The object comes with the first message, before CreateWindowExW has returned, so that the
// messages of the creation itself reach it too.
LRESULT CALLBACK OwnedWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* target = static_cast<OwnedWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        target->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
    }
    auto* target = reinterpret_cast<OwnedWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (target == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed from outside (its owner went first): the object must not reach it again.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        target->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return target->OnMessage(message, wParam, lParam);
}

HWND CreateControl(const wchar_t* windowClass, const WindowPlace& place) { return Create(windowClass, place, nullptr); }

}  // namespace win32view
