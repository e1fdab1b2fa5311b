// Reading back what a device context shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace hostsupport {

// The pixels of the rectangle (0, 0, Width, Height) of Source, top row first, each as
// 0x00RRGGBB; empty when they cannot be read.
inline std::vector<std::uint32_t> ReadPixels(HDC Source, int Width, int Height) {
    std::vector<std::uint32_t> pixels;
    if (Width <= 0 || Height <= 0) return pixels;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = -Height;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(Source);
    HBITMAP bitmap = CreateDIBSection(Source, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, Width, Height, Source, 0, 0, SRCCOPY)) {
            GdiFlush();
            const auto* p = static_cast<const std::uint32_t*>(bits);
            pixels.assign(p, p + static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
        }
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return pixels;
}

}  // namespace hostsupport
