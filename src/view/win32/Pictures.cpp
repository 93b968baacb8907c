/*
 * Turns a PNG held as a resource into a 32-bit GDI bitmap and paints it with its transparency. The
 * constructor runs the bytes through a chain of WIC objects and stores the bitmap and its size
 * only once the pixels are copied. A failure before that leaves the object empty, which Draw and
 * the destructor both accept. COM must already be initialized on the calling thread, or no factory
 * is created and the picture stays empty.
 */
#include "view/win32/Pictures.h"

#include <wincodec.h>

#include <utility>

#include "view/win32/ResourceIds.h"

namespace win32view {

namespace {

// Owns one COM reference and releases it at scope end, so the early returns in the Picture
// constructor leak nothing. Out exposes the raw slot without releasing what it holds, so fill each
// pointer once.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_ != nullptr) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

struct ResourceBytes {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

ResourceBytes FindResourceBytes(int resourceId) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return {};
    return {static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module, found)};
}

}  // namespace

Picture::Picture(int resourceId) {
    const ResourceBytes png = FindResourceBytes(resourceId);
    if (png.data == nullptr) return;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))))
        return;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The chain stops at the first failure, so no call uses an object that an earlier one failed
    // to produce. The converter's output is premultiplied BGRA, the form AlphaBlend needs for
    // AC_SRC_ALPHA.
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png.data), png.size)) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.Out())) ||
        FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)))
        return;
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top row first, as WIC gives it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return;
    // Four bytes a pixel keep each row DWORD-aligned as a DIB requires, without padding: a 10 by 5
    // picture has a stride of 40 and fills 200 bytes.
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return;
    }
    bitmap_ = bitmap;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
}

Picture::~Picture() {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

// Taking the handle leaves other empty, so the bitmap is deleted once; other keeps its old width
// and height.
Picture::Picture(Picture&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)), width_(other.width_), height_(other.height_) {}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        bitmap_ = std::exchange(other.bitmap_, nullptr);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

void Picture::Draw(HDC dc, const RECT& into) const {
    if (bitmap_ == nullptr) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap_);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, into.left, into.top, into.right - into.left, into.bottom - into.top, source, 0, 0, width_, height_,
               blend);
    // GDI does not delete a bitmap that is still selected into a DC, so it is swapped out first.
    SelectObject(source, old);
    DeleteDC(source);
}

Picture BannerPicture() { return Picture(IDP_BANNER); }
Picture AboutPicture() { return Picture(IDP_ABOUT); }
Picture ProgramPicture() { return Picture(IDP_PROGRAM); }

HICON ProgramIcon(int size) {
    // With LR_SHARED the system caches the icon, so repeated tray refreshes do not pile up
    // handles.
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_DELVORIN), IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace win32view
