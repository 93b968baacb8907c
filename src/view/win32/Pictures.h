#pragma once
// The program's pictures, compiled in as resources: PNG renders of the SVGs in assets/.
#include <windows.h>

namespace win32view {

// A picture with its alpha, ready for AlphaBlend (32 bits, premultiplied).
class Picture {
public:
    Picture() = default;
    // Decodes the PNG resource; an empty picture when it cannot be had (the window still works).
    explicit Picture(int resourceId);
    ~Picture();
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Empty() const { return bitmap_ == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Scaled into the rectangle; nothing when empty.
    void Draw(HDC dc, const RECT& into) const;

private:
    HBITMAP bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

Picture BannerPicture();
Picture AboutPicture();
Picture ProgramPicture();

// The program's icon in the size asked for; owned by the system, never destroyed.
HICON ProgramIcon(int size);

}  // namespace win32view
