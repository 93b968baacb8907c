#pragma once
// A brush of one colour, freed with its owner.
#include <windows.h>

namespace win32view {

class SolidBrush {
public:
    explicit SolidBrush(COLORREF color) : brush_(CreateSolidBrush(color)) {}
    ~SolidBrush() {
        if (brush_ != nullptr) DeleteObject(brush_);
    }
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;

    HBRUSH Handle() const { return brush_; }

private:
    HBRUSH brush_;
};

}  // namespace win32view
