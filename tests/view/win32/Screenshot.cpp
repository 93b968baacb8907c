/*
 * Copies a window's pixels through GDI into a memory bitmap, reorders them to RGB and writes them
 * out as a PNG assembled by hand. SaveScreenshot takes the picture and hands finished rows to Png,
 * which frames the header, image data and end mark through Chunk. Chunk relies on Put32 for
 * big-endian numbers and on Crc32 for the checksum closing each chunk. ScreenshotPath only builds
 * a target path and readies its folder, so callers combine the two.
 */
#include "Screenshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace win32test {

namespace {

std::uint32_t Crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    // Built on first use. Entry 0 is zero even in a finished table, so entry 1 serves as the mark.
    if (table[1] == 0) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    // Inverting on entry and exit lets an earlier result be passed as crc to continue over more
    // data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so start is taken after the length is
    // written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

// RGB rows, each led by filter type 0, in a zlib stream of stored blocks: no compressor needed.
std::vector<std::uint8_t> Png(int width, int height, const std::vector<std::uint8_t>& rgbRows) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);

    std::vector<std::uint8_t> z = {0x78, 0x01};
    size_t done = 0;
    // Stored blocks hold at most 65535 bytes: 70000 bytes become 65535 with final flag 0, then
    // 4465 with flag 1. The length goes low byte first, followed by its complement, so 4465
    // (0x1171) gives 71 11 8E EE. Empty input still yields one final block.
    do {
        const size_t block = std::min<size_t>(65535, rgbRows.size() - done);
        z.push_back(done + block == rgbRows.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(block));
        z.push_back(static_cast<std::uint8_t>(block >> 8));
        z.push_back(static_cast<std::uint8_t>(~block));
        z.push_back(static_cast<std::uint8_t>(~block >> 8));
        z.insert(z.end(), rgbRows.begin() + static_cast<long>(done), rgbRows.begin() + static_cast<long>(done + block));
        done += block;
    } while (done < rgbRows.size());
    // Adler-32 of the uncompressed rows, which must end the zlib stream, high byte first.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : rgbRows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::string& path, bool withFrame) {
    RECT area{};
    if (withFrame) {
        GetWindowRect(window, &area);
        // Moves screen coordinates to origin 0, so right and bottom become width and height: left
        // 100, right 500 gives 400.
        OffsetRect(&area, -area.left, -area.top);
    } else {
        GetClientRect(window, &area);
    }
    const int width = area.right, height = area.bottom;
    if (width <= 0 || height <= 0) return false;
    HDC source = withFrame ? GetWindowDC(window) : GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, matching PNG row order.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
    // GDI may batch drawing, so it is flushed before the bits are read directly.
    GdiFlush();
    std::vector<std::uint8_t> rows;
    rows.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x) {
            // At 32 bits a pixel the rows need no padding, so the offset is plain width times 4.
            // Bytes lie blue, green, red.
            const std::uint8_t* bgra = pixels + (static_cast<size_t>(y) * width + x) * 4;
            rows.insert(rows.end(), {bgra[2], bgra[1], bgra[0]});
        }
    }
    // The bitmap must leave the memory context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    if (!copied) return false;

    const std::vector<std::uint8_t> png = Png(width, height, rows);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose runs even after a short write, and its own failure counts because buffered bytes may
    // reach the disk only then.
    return std::fclose(file) == 0 && written;
}

std::string ScreenshotPath(const std::string& name) {
    const char* dir = std::getenv("DELVORIN_SCREENSHOT_DIR");
    std::string folder;
    if (dir != nullptr && *dir != '\0') {
        folder = dir;
    } else {
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(sizeof(temp), temp);
        folder = temp;
    }
    // The result is ignored because the folder may already exist; only the last path level is
    // created.
    CreateDirectoryA(folder.c_str(), nullptr);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + name;
}

}  // namespace win32test
