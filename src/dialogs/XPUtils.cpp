/*
 * Initialization picks one of two gradient fillers and publishes it through the GradientFillRect
 * pointer, so callers need not know whether msimg32 is present. That pointer is null until
 * InitializeXPUtils has run, and the library handle stays in file-level state until
 * FinalizeXPUtils, so gradient calls belong between the two. Both fillers break colours into byte
 * channels with the same helper.
 */
#include "dialogs/XPUtils.h"

#include <cmath>
#include <cstdint>

#include "classlib/SystemCalls.h"

namespace XPUtils {

using classlib::ColorToRGB;
using classlib::SystemCalls;
using classlib::TColor;
using classlib::TRect;

TGradientFillProc GradientFillRect = nullptr;

namespace {

using TGradientFillEntry = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

HMODULE Msimg32 = nullptr;
void* GradientFillEntry = nullptr;

// Indexed by the horizontal flag.
constexpr ULONG DirectionTable[2] = {GRADIENT_FILL_RECT_V, GRADIENT_FILL_RECT_H};

struct TChannels {
    int R, G, B;
};

// Red sits in the lowest byte and blue in the third, so 0x00B99D7F splits into R 0x7F, G 0x9D and
// B 0xB9.
TChannels Split(TColor Color) {
    return {static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
            static_cast<int>((Color >> 16) & 0xFF)};
}

// S + round((E - S) * I / N), ties to even; N = 0 gives S.
int Interpolate(int S, int E, std::int64_t I, std::int64_t N) {
    // A rectangle one pixel long in the ramp's direction arrives with N = 0; returning here avoids
    // dividing by zero.
    if (N <= 0) return S;
    const double step = static_cast<double>(static_cast<std::int64_t>(E - S) * I) / static_cast<double>(N);
    // With S = 0, E = 255, I = 1 and N = 2 the step is 127.5, which rounds to 128. A falling ramp
    // gives a negative step.
    return S + static_cast<int>(std::nearbyint(step));
}

TRIVERTEX Vertex(LONG X, LONG Y, TColor Color) {
    const TChannels c = Split(ColorToRGB(Color));
    TRIVERTEX v{};
    v.x = X;
    v.y = Y;
    // Vertex channels are 16 bits wide, so each byte moves into the high half: 0xFF becomes
    // 0xFF00.
    v.Red = static_cast<COLOR16>(c.R << 8);
    v.Green = static_cast<COLOR16>(c.G << 8);
    v.Blue = static_cast<COLOR16>(c.B << 8);
    v.Alpha = 0;
    return v;
}

}  // namespace

bool IsEnabledAlongParents(classlib::TControl* Control) {
    if (!Control) return false;
    // The walk starts at Control itself, so an enabled control inside a disabled parent still
    // gives false.
    for (classlib::TControl* c = Control; c; c = c->Parent())
        if (!c->Enabled()) return false;
    return true;
}

void PixelGradientFill(HDC DC, const TRect& Rect, TColor StartColor, TColor EndColor, bool Horizontal) {
    const TChannels s = Split(ColorToRGB(StartColor));
    const TChannels e = Split(ColorToRGB(EndColor));
    // 64-bit, so that no extent of a 32-bit rectangle overflows.
    const std::int64_t width = static_cast<std::int64_t>(Rect.right) - Rect.left;
    const std::int64_t height = static_cast<std::int64_t>(Rect.bottom) - Rect.top;
    // An empty rectangle has no first line: its pixels would land outside it.
    if (width <= 0 || height <= 0) return;
    // Counting steps rather than pixels lets the last pixel reach EndColor exactly: a width of 4
    // from 0 to 255 gives 0, 85, 170, 255.
    const std::int64_t n = (Horizontal ? width : height) - 1;

    for (std::int64_t i = 0; i <= n; ++i) {
        const TColor rgb = static_cast<TColor>(Interpolate(s.R, e.R, i, n)) +
                           static_cast<TColor>(Interpolate(s.G, e.G, i, n)) * 256 +
                           static_cast<TColor>(Interpolate(s.B, e.B, i, n)) * 65536;
        if (Horizontal)
            SystemCalls.SetPixel(DC, static_cast<int>(Rect.left + i), Rect.top, ColorToRGB(rgb));
        else
            SystemCalls.SetPixel(DC, Rect.left, static_cast<int>(Rect.top + i), ColorToRGB(rgb));
    }
    // The other rows (or columns) are copies of the first.
    if (Horizontal) {
        for (LONG y = Rect.top + 1; y < Rect.bottom; ++y)
            SystemCalls.BitBlt(DC, Rect.left, y, static_cast<int>(width), 1, DC, Rect.left, Rect.top, SRCCOPY);
    } else {
        for (LONG x = Rect.left + 1; x < Rect.right; ++x)
            SystemCalls.BitBlt(DC, x, Rect.top, 1, static_cast<int>(height), DC, Rect.left, Rect.top, SRCCOPY);
    }
}

void SystemGradientFill(HDC DC, const TRect& Rect, TColor StartColor, TColor EndColor, bool Horizontal) {
    TRIVERTEX vertices[2] = {Vertex(Rect.left, Rect.top, StartColor), Vertex(Rect.right, Rect.bottom, EndColor)};
    GRADIENT_RECT gradient{0, 1};
    // GradientFillEntry must not be null here; initialization selects this function only after the
    // lookup has succeeded.
    reinterpret_cast<TGradientFillEntry>(GradientFillEntry)(DC, vertices, 2, &gradient, 1,
                                                            DirectionTable[Horizontal ? 1 : 0]);
}

HMODULE Msimg32Module() { return Msimg32; }
void* GradientFillAddress() { return GradientFillEntry; }

void InitializeXPUtils() {
    GradientFillRect = PixelGradientFill;
    GradientFillEntry = nullptr;
    Msimg32 = SystemCalls.LoadLibraryA("msimg32.dll");
    if (!Msimg32) return;
    GradientFillEntry = reinterpret_cast<void*>(SystemCalls.GetProcAddress(Msimg32, "GradientFill"));
    if (GradientFillEntry) GradientFillRect = SystemGradientFill;
}

void FinalizeXPUtils() {
    if (Msimg32) SystemCalls.FreeLibrary(Msimg32);
    Msimg32 = nullptr;
}

}  // namespace XPUtils
