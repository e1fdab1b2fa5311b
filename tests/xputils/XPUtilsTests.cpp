// The enabled test along the parent chain and the gradient fills, drawn on real device
// contexts (a window's and a DIB section's) and read back pixel by pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/ClassLib.h"
#include "dialogs/XPUtils.h"

using classlib::TColor;
using classlib::TControl;
using classlib::TRect;
using classlib::TWinControl;

namespace {

// ---- IsEnabledAlongParents ----------------------------------------------------------

// A control whose enabled getter answers for itself, whatever SetEnabled stored.
class TAlwaysDisabled : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    // Answers false even when true was stored, so a walk along the parents that read the stored
    // flag instead of this virtual getter would report the control as enabled.
    bool GetEnabled() const override { return false; }
};

// One chain of parents and the answer wanted for it. The answer is true only where each entry of
// chain is true and no control of the overriding class stands in it.
struct EnabledCase {
    const char* name;
    // Enabled state of the chain from the tested control (first) up to the top.
    std::vector<bool> chain;
    // Index in the chain of a control of the overriding class, -1 for none.
    int overriding;
    bool expected;
};

// In the two override rows every stored state is true, so the expected false can come only from
// the getter. In the row with the disabled direct parent the top is enabled again, which catches a
// walk that looks at the two ends alone.
const EnabledCase EnabledCases[] = {
    {"alone, enabled", {true}, -1, true},
    {"alone, disabled", {false}, -1, false},
    {"parents all enabled", {true, true, true, true}, -1, true},
    {"disabled panel four levels up", {true, true, true, true, false}, -1, false},
    {"disabled direct parent", {true, false, true}, -1, false},
    {"getter override on the control itself", {true, true}, 0, false},
    {"getter override on a parent", {true, true, true}, 2, false},
};

TEST(IsEnabledAlongParents, NilIsNotEnabled) { EXPECT_FALSE(XPUtils::IsEnabledAlongParents(nullptr)); }

// The controls get no owner, so the test itself must delete each one it makes. The check is an
// EXPECT, which lets the deletion run after a failure too.
TEST(IsEnabledAlongParents, AnyDisabledControlUpTheChainDisables) {
    for (const EnabledCase& c : EnabledCases) {
        SCOPED_TRACE(c.name);
        // Built from the top down, each one a child of the one before.
        std::vector<TWinControl*> controls;
        // The index is unsigned, so it is compared before it is lowered: a chain of three runs 2,
        // 1, 0 and stops, while a test for i >= 0 would never end.
        for (std::size_t i = c.chain.size(); i-- > 0;) {
            // The index is cast to int to compare it with overriding on signed terms; -1 then
            // equals no index and the whole chain is made of plain controls.
            TWinControl* w = static_cast<int>(i) == c.overriding ? new TAlwaysDisabled(nullptr)
                                                                 : new TWinControl(nullptr);
            w->SetEnabled(c.chain[i]);
            // The first control made is the top of the chain and stays without a parent; each
            // later one hangs under the control made just before it.
            if (!controls.empty()) w->SetParent(controls.back());
            controls.push_back(w);
        }
        // The last control made is entry 0 of the chain, the one under test.
        EXPECT_EQ(XPUtils::IsEnabledAlongParents(controls.back()), c.expected);
        // Deleting in reverse order of creation frees each child while its parent still exists.
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) delete *it;
    }
}

// ---- Device contexts -----------------------------------------------------------------

int Red(COLORREF c) { return GetRValue(c); }
int Green(COLORREF c) { return GetGValue(c); }
int Blue(COLORREF c) { return GetBValue(c); }

// Largest channel difference of two colours.
int Distance(COLORREF a, COLORREF b) {
    // The channels are compared one by one, since a difference of the packed values would weigh
    // blue far above red. RGB(10, 200, 30) against RGB(250, 5, 128) gives 240, 195 and 98, so the
    // result is 240.
    return std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))});
}

std::string Hex(COLORREF c) {
    // Six digits are the minimum, not the limit: a full 32-bit value takes eight, which still fits
    // with the terminator. A COLORREF holds red in its lowest byte, so pure red prints as 0000FF.
    char text[16];
    std::snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(c));
    return text;
}

// A 32-bit DIB section in a memory context, filled with one colour.
class DibSurface {
public:
    // The default fill has three different low channels, so a pixel left unpainted differs from
    // black and from white and shows a swap of channels.
    DibSurface(int width, int height, COLORREF fill = RGB(1, 2, 3)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, with its first row in memory the top one on
        // the surface.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        // No pointer to the bits is asked for, because the tests read the pixels back through
        // GetPixel on the context.
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        // The context's first bitmap is kept, as it has to be selected again before this one can
        // be deleted.
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // The order matters: a bitmap cannot be deleted while it is selected into a context, so the
    // old one goes back first, then the bitmap and last the context are freed.
    ~DibSurface() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
};

// A visible top-level window on the display and a context of its client area.
class WindowSurface {
public:
    // A popup without border or caption has a client area of exactly width by height. It must be
    // visible and on top, since drawing on a window's context is clipped to what shows, and
    // clipped pixels cannot be read back. STATIC is a class the system registers itself.
    WindowSurface(int width, int height) {
        window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        // The window's pending paint is carried out now, so that it does not come later and cover
        // what a test has drawn.
        UpdateWindow(window);
        dc = GetDC(window);
    }
    // The context belongs to the window and is given back while the window still exists.
    ~WindowSurface() {
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    HWND window;
    HDC dc;
};

// ---- Seams -----------------------------------------------------------------------------

struct BlitCall {
    // The fields follow the order of BitBlt's parameters, which the brace initialization in
    // CountingBitBlt relies on.
    HDC dest;
    int x, y, width, height;
    HDC source;
    int sx, sy;
    DWORD rop;
};
// The replaced system calls are plain function pointers without room for an object, so their
// records are globals. They outlive a test and have to be cleared before each case that counts.
int SetPixelCalls = 0;
std::vector<POINT> PixelsSet;
std::vector<BlitCall> Blits;

// Passes the call on to DefaultSystemCalls, not to SystemCalls: the latter holds this very
// function during a test and would call it without end. The pixel is really set, so the copies
// made from it are real as well.
COLORREF WINAPI CountingSetPixel(HDC dc, int x, int y, COLORREF color) {
    ++SetPixelCalls;
    PixelsSet.push_back({x, y});
    return classlib::DefaultSystemCalls.SetPixel(dc, x, y, color);
}

// Notes the arguments before the real copy, so a call is counted even if the copy fails.
BOOL WINAPI CountingBitBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy, DWORD rop) {
    Blits.push_back({dest, x, y, w, h, source, sx, sy, rop});
    return classlib::DefaultSystemCalls.BitBlt(dest, x, y, w, h, source, sx, sy, rop);
}

// msimg32's GradientFill as the plug-in calls it, recorded.
struct GradientCall {
    // The vertices and rectangles are copied into vectors, because the caller's arrays need not
    // outlive the call while the test looks at them afterwards.
    HDC dc;
    std::vector<TRIVERTEX> vertices;
    std::vector<GRADIENT_RECT> rects;
    ULONG mode;
};
std::vector<GradientCall> GradientCalls;

// Reports success without painting anything, so tests that use it can judge only the arguments.
// Reading the mesh as GRADIENT_RECT entries holds for the two rectangle modes; the triangle mode
// hands over another structure.
BOOL WINAPI RecordingGradientFill(HDC dc, PTRIVERTEX vertices, ULONG count, PVOID mesh, ULONG meshCount, ULONG mode) {
    GradientCall call{dc, std::vector<TRIVERTEX>(vertices, vertices + count), {}, mode};
    auto* rects = static_cast<GRADIENT_RECT*>(mesh);
    call.rects.assign(rects, rects + meshCount);
    GradientCalls.push_back(call);
    return TRUE;
}

// Lookups of the library at initialization, steered by the test.
enum class Lookup { Real, NoGradientFill, Recording, NoLibrary };
// Set by Initialize and read by the two steered lookups. NoLibrary fails the load; NoGradientFill
// loads the real library but finds no function; Recording loads the real library too and hands out
// RecordingGradientFill in place of its function.
Lookup LookupMode = Lookup::Real;
std::vector<std::string> LibrariesLoaded;
std::vector<std::string> ProcsLookedUp;
std::vector<HMODULE> LibrariesFreed;

// The name is noted before the mode is looked at, so a load that is made to fail still appears in
// the list.
HMODULE WINAPI SteeredLoadLibrary(LPCSTR name) {
    LibrariesLoaded.push_back(name);
    if (LookupMode == Lookup::NoLibrary) return nullptr;
    return classlib::DefaultSystemCalls.LoadLibraryA(name);
}

// Stores the name as a string, so it serves lookups by name only; an ordinal passed in the pointer
// could not be read this way.
FARPROC WINAPI SteeredGetProcAddress(HMODULE module, LPCSTR name) {
    ProcsLookedUp.push_back(name);
    if (LookupMode == Lookup::NoGradientFill) return nullptr;
    if (LookupMode == Lookup::Recording) return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordingGradientFill));
    return classlib::DefaultSystemCalls.GetProcAddress(module, name);
}

BOOL WINAPI CountingFreeLibrary(HMODULE module) {
    LibrariesFreed.push_back(module);
    return classlib::DefaultSystemCalls.FreeLibrary(module);
}

// Runs the module's initialization under the steered lookups, and its finalization at
// the end; every seam is restored afterwards.
class XPUtilsFixture : public testing::Test {
protected:
    // The seams must be in place before InitializeXPUtils runs, because the load and the lookup
    // happen inside it. FreeLibrary is replaced here as well, so that the later Finalize is
    // recorded.
    void Initialize(Lookup mode) {
        LookupMode = mode;
        classlib::SystemCalls.LoadLibraryA = SteeredLoadLibrary;
        classlib::SystemCalls.GetProcAddress = SteeredGetProcAddress;
        classlib::SystemCalls.FreeLibrary = CountingFreeLibrary;
        XPUtils::InitializeXPUtils();
        initialized = true;
    }
    // May be called more than once: the flag lets FinalizeXPUtils run a single time for each
    // Initialize. A test that finalizes by itself is followed by TearDown, which then does
    // nothing.
    void Finalize() {
        if (initialized) XPUtils::FinalizeXPUtils();
        initialized = false;
    }
    // Empties the records only. It neither initializes the module nor changes LookupMode, so a
    // test can also call it between its own cases.
    void SetUp() override {
        SetPixelCalls = 0;
        PixelsSet.clear();
        Blits.clear();
        GradientCalls.clear();
        LibrariesLoaded.clear();
        ProcsLookedUp.clear();
        LibrariesFreed.clear();
    }
    // TearDown runs before the fixture's members are destroyed, so finalization takes place while
    // scope still exists and the replaced FreeLibrary is the one called.
    void TearDown() override { Finalize(); }

    classlib::TSystemCallsScope scope;
    bool initialized = false;
};

// ---- Initialization ----------------------------------------------------------------------

struct ChoiceCase {
    // The three answers are kept apart because the library can be held without offering the
    // function: in the middle row loaded is true while found and systemFill are false.
    const char* name;
    Lookup lookup;
    bool loaded;      // msimg32 is held from initialization to finalization
    bool found;       // GradientFill was found in it
    bool systemFill;  // the chosen implementation
};

// The library is loaded by its name, GradientFill looked up in it, and whatever was
// loaded is released at finalization, also when GradientFill is missing.
TEST_F(XPUtilsFixture, InitializationChoosesTheFillByWhatMsimg32Offers) {
    const ChoiceCase cases[] = {
        {"GradientFill present", Lookup::Real, true, true, true},
        {"GradientFill missing", Lookup::NoGradientFill, true, false, false},
        {"msimg32 missing", Lookup::NoLibrary, false, false, false},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand for each row, since the framework runs it once per test and the lists
        // would otherwise still hold the calls of the row before.
        SetUp();
        Initialize(c.lookup);
        EXPECT_EQ(LibrariesLoaded, std::vector<std::string>{"msimg32.dll"});
        EXPECT_EQ(XPUtils::Msimg32Module() != nullptr, c.loaded);
        // Without a library the list must be empty: no lookup may be tried on a null module.
        EXPECT_EQ(ProcsLookedUp, c.loaded ? std::vector<std::string>{"GradientFill"} : std::vector<std::string>{});
        EXPECT_EQ(XPUtils::GradientFillAddress() != nullptr, c.found);
        EXPECT_EQ(XPUtils::GradientFillRect, c.systemFill ? &XPUtils::SystemGradientFill : &XPUtils::PixelGradientFill);
        // Read while the library is still held, to compare it with the handle that Finalize gives
        // back.
        const HMODULE module = XPUtils::Msimg32Module();
        Finalize();
        // Comparing whole lists demands exactly one release of the same handle, or none where
        // nothing was loaded.
        EXPECT_EQ(LibrariesFreed, c.loaded ? std::vector<HMODULE>{module} : std::vector<HMODULE>{});
    }
}

// ---- What msimg32 is handed ----------------------------------------------------------------

struct VertexCase {
    const char* name;
    TColor start, end;
    bool horizontal;
    ULONG mode;
};

TEST_F(XPUtilsFixture, SystemFillHandsBothCornersWithColourBytesInTheHighByte) {
    // The system colours depend on the user's settings, so the expected values are asked for at
    // run time.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // The mixed colour has three different bytes, so channels in the wrong order show: 0x123456 is
    // red 0x56, green 0x34 and blue 0x12, expected as 0x5600, 0x3400 and 0x1200.
    const VertexCase cases[] = {
        {"red to blue, left to right", 0x0000FF, 0xFF0000, true, GRADIENT_FILL_RECT_H},
        {"green and a mixed colour, top to bottom", 0x00FF00, 0x123456, false, GRADIENT_FILL_RECT_V},
        {"system colours", classlib::clBtnFace, classlib::clWindow, true, GRADIENT_FILL_RECT_H},
    };
    Initialize(Lookup::Recording);
    // Stops here if the pixel fill was chosen, as the recorder would then receive no call to
    // check.
    ASSERT_EQ(XPUtils::GradientFillRect, &XPUtils::SystemGradientFill);
    DibSurface surface(10, 10);
    // The rectangle starts left of the 10 by 10 surface and ends beyond it; the corners are
    // expected as given, not clipped to the surface.
    const TRect rect{-3, 4, 25, 19};
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(c.name);
        GradientCalls.clear();
        XPUtils::GradientFillRect(surface.dc, rect, c.start, c.end, c.horizontal);
        ASSERT_EQ(GradientCalls.size(), 1u);
        const GradientCall& call = GradientCalls[0];
        EXPECT_EQ(call.dc, surface.dc);
        EXPECT_EQ(call.mode, c.mode);
        ASSERT_EQ(call.rects.size(), 1u);
        EXPECT_EQ(call.rects[0].UpperLeft, 0u);
        EXPECT_EQ(call.rects[0].LowerRight, 1u);
        ASSERT_EQ(call.vertices.size(), 2u);
        // Only the two system colour constants are replaced by their current values; a plain
        // colour is its own expected value.
        const COLORREF start = c.start == classlib::clBtnFace ? face : c.start;
        const COLORREF end = c.end == classlib::clWindow ? window : c.end;
        const TRIVERTEX& a = call.vertices[0];
        const TRIVERTEX& b = call.vertices[1];
        EXPECT_EQ(a.x, rect.left);
        EXPECT_EQ(a.y, rect.top);
        EXPECT_EQ(b.x, rect.right);
        EXPECT_EQ(b.y, rect.bottom);
        EXPECT_EQ(a.Red, Red(start) << 8);
        EXPECT_EQ(a.Green, Green(start) << 8);
        EXPECT_EQ(a.Blue, Blue(start) << 8);
        EXPECT_EQ(b.Red, Red(end) << 8);
        EXPECT_EQ(b.Green, Green(end) << 8);
        EXPECT_EQ(b.Blue, Blue(end) << 8);
        EXPECT_EQ(a.Alpha, 0);
        EXPECT_EQ(b.Alpha, 0);
    }
    // The byte $FF is $FF00 as a channel, not $FFFF or $00FF.
    GradientCalls.clear();
    XPUtils::GradientFillRect(surface.dc, rect, 0x0000FF, 0, true);
    ASSERT_EQ(GradientCalls.size(), 1u);
    EXPECT_EQ(GradientCalls[0].vertices[0].Red, 0xFF00);
}

// ---- The pixel fill ---------------------------------------------------------------------------

struct RampCase {
    // The vector red holds one value for each pixel of the ramp, so its size must equal length,
    // and N in the names is length - 1.
    const char* name;
    TColor start, end;
    int length;
    std::vector<int> red;  // expected red channel along the ramp
};

// Channels: S + round((E - S) * i / N) with ties to even. The ramp runs in red; green
// and blue stay constant, so that a swapped channel shows.
TEST(PixelGradientFill, ChannelsRoundHalfStepsToEven) {
    // The falling row fixes what is rounded: 5 + round(-2.5) is 3, while rounding the sum 2.5
    // would give 2. The rows with 2.5 and 0.5 tell ties to even from rounding halves up, which
    // would give 3 and 1.
    const RampCase cases[] = {
        {"0 to 5 over N = 2: round(2.5) = 2", 0x000000, 0x000005, 3, {0, 2, 5}},
        {"5 to 0 over N = 2: 5 + round(-2.5) = 3", 0x000005, 0x000000, 3, {5, 3, 0}},
        {"0 to 3 over N = 2: round(1.5) = 2", 0x000000, 0x000003, 3, {0, 2, 3}},
        {"0 to 15 over N = 2: round(7.5) = 8", 0x000000, 0x00000F, 3, {0, 8, 15}},
        {"0 to 1 over N = 2: round(0.5) = 0", 0x000000, 0x000001, 3, {0, 0, 1}},
        {"0 to 10 over N = 4: 2.5 and 7.5", 0x000000, 0x00000A, 5, {0, 2, 5, 8, 10}},
        {"one pixel (N = 0) takes the start colour", 0x000080, 0x0000FF, 1, {0x80}},
    };
    for (const RampCase& c : cases) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (horizontal ? ", left to right" : ", top to bottom"));
            DibSurface surface(8, 8);
            // Left and top differ, so exchanged coordinates land on wrong pixels. The longest
            // ramp, five pixels from 1, ends at 6 and fits the 8 by 8 surface.
            const TRect rect = horizontal ? TRect{1, 2, 1 + c.length, 5} : TRect{2, 1, 5, 1 + c.length};
            // The table's colours use the red byte alone, so the OR adds green 0x33 and blue 0x77
            // to both ends without touching red: 0x000005 becomes 0x773305.
            const TColor start = c.start | 0x773300;
            const TColor end = c.end | 0x773300;
            XPUtils::PixelGradientFill(surface.dc, rect, start, end, horizontal);
            for (int i = 0; i < c.length; ++i) {
                // All three lines across the ramp are read, not just the first, so each has to
                // carry the same colours.
                for (int across = 0; across < 3; ++across) {
                    const int x = horizontal ? rect.left + i : rect.left + across;
                    const int y = horizontal ? rect.top + across : rect.top + i;
                    const COLORREF p = GetPixel(surface.dc, x, y);
                    EXPECT_EQ(Red(p), c.red[static_cast<std::size_t>(i)]) << "at " << x << "," << y;
                    EXPECT_EQ(Green(p), 0x33) << "at " << x << "," << y;
                    EXPECT_EQ(Blue(p), 0x77) << "at " << x << "," << y;
                }
            }
        }
    }
}

struct CountCase {
    // The two counts swap roles with the direction. The 40 by 25 rectangle needs 40 pixels and 24
    // copies from left to right, but 25 pixels and 39 copies from top to bottom.
    const char* name;
    TRect rect;
    bool horizontal;
    int pixels;  // N + 1 along the ramp
    int blits;   // rows (or columns) - 1
};

// One line is computed, the rest copied: N + 1 pixels and one copy per further line.
TEST(PixelGradientFill, SetsOneLineOfPixelsAndCopiesItOverTheOthers) {
    const CountCase cases[] = {
        {"256 x 3, left to right", {0, 0, 256, 3}, true, 256, 2},
        {"256 x 3, top to bottom", {0, 0, 256, 3}, false, 3, 255},
        {"offset 40 x 25, left to right", {7, 11, 47, 36}, true, 40, 24},
        {"offset 40 x 25, top to bottom", {7, 11, 47, 36}, false, 25, 39},
        {"one pixel", {5, 5, 6, 6}, true, 1, 0},
        {"one column, left to right", {5, 5, 6, 20}, true, 1, 14},
        {"one row, top to bottom", {5, 5, 20, 6}, false, 1, 14},
    };
    // This test has no fixture, so it holds a scope of its own around the replaced calls. It needs
    // no initialization either, as it calls the pixel fill directly.
    classlib::TSystemCallsScope scope;
    classlib::SystemCalls.SetPixel = CountingSetPixel;
    classlib::SystemCalls.BitBlt = CountingBitBlt;
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetPixelCalls = 0;
        PixelsSet.clear();
        Blits.clear();
        DibSurface surface(300, 300);
        XPUtils::PixelGradientFill(surface.dc, c.rect, 0x102030, 0xF0E0D0, c.horizontal);
        EXPECT_EQ(SetPixelCalls, c.pixels);
        // A wrong number of copies ends the test here, before the loop below compares them one by
        // one.
        ASSERT_EQ(static_cast<int>(Blits.size()), c.blits);
        // The pixels lie on the first row (or column), in order.
        for (std::size_t i = 0; i < PixelsSet.size(); ++i) {
            const LONG offset = static_cast<LONG>(i);
            EXPECT_EQ(PixelsSet[i].x, c.horizontal ? c.rect.left + offset : c.rect.left);
            EXPECT_EQ(PixelsSet[i].y, c.horizontal ? c.rect.top : c.rect.top + offset);
        }
        // Each copy takes the first line to the next line, in the same context.
        for (std::size_t i = 0; i < Blits.size(); ++i) {
            const BlitCall& b = Blits[i];
            const LONG step = static_cast<LONG>(i) + 1;
            EXPECT_EQ(b.dest, surface.dc);
            EXPECT_EQ(b.source, surface.dc);
            EXPECT_EQ(b.sx, c.rect.left);
            EXPECT_EQ(b.sy, c.rect.top);
            EXPECT_EQ(b.rop, static_cast<DWORD>(SRCCOPY));
            EXPECT_EQ(b.x, c.horizontal ? c.rect.left : c.rect.left + step);
            EXPECT_EQ(b.y, c.horizontal ? c.rect.top + step : c.rect.top);
            EXPECT_EQ(b.width, c.horizontal ? c.rect.right - c.rect.left : 1);
            EXPECT_EQ(b.height, c.horizontal ? 1 : c.rect.bottom - c.rect.top);
        }
    }
}

// An empty rectangle has nothing to fill: no pixel outside it changes.
TEST(PixelGradientFill, EmptyRectanglesPaintNothing) {
    // The first two rectangles have no height or no width; in the last two right lies before left
    // or bottom before top, so a length computed from them is negative.
    const TRect rects[] = {{10, 10, 20, 10}, {10, 10, 10, 20}, {20, 10, 10, 20}, {10, 20, 20, 10}};
    classlib::TSystemCallsScope scope;
    classlib::SystemCalls.SetPixel = CountingSetPixel;
    classlib::SystemCalls.BitBlt = CountingBitBlt;
    for (const TRect& r : rects) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                         std::to_string(r.bottom) + (horizontal ? " H" : " V"));
            SetPixelCalls = 0;
            Blits.clear();
            DibSurface surface(32, 32, RGB(1, 2, 3));
            XPUtils::PixelGradientFill(surface.dc, r, 0xFFFFFF, 0xFFFFFF, horizontal);
            EXPECT_EQ(SetPixelCalls, 0);
            EXPECT_TRUE(Blits.empty());
            // The whole surface is read, because a reversed rectangle could make a fill paint on
            // either side of its corners.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) ASSERT_EQ(GetPixel(surface.dc, x, y), RGB(1, 2, 3)) << x << "," << y;
        }
    }
}

// ---- Both implementations on the display ------------------------------------------------------

using FillProc = XPUtils::TGradientFillProc;

struct Implementation {
    // The flag exact decides the tolerance in ExpectRamp: zero for the pixel fill, the value of
    // GdiTolerance for the system's.
    const char* name;
    FillProc fill;
    bool exact;  // the ramp of the Parts' formula, or GDI's own
};

const Implementation Implementations[] = {
    {"pixel fill", &XPUtils::PixelGradientFill, true},
    {"system fill", &XPUtils::SystemGradientFill, false},
};

// GDI spreads the ramp from the first corner to the exclusive second one, so it lags
// the exact ramp by up to delta / length per channel, plus its own rounding.
int GdiTolerance(COLORREF start, COLORREF end, int length) {
    // The 1.5 allows for rounding on top of the lag. Black to white over 256 pixels gives 255 /
    // 256 + 1.5, about 2.496, so 2 levels are allowed; a difference of 5 over 3 pixels gives 3.
    // The length must not be zero.
    const int delta = Distance(start, end);
    return static_cast<int>(std::floor(static_cast<double>(delta) / length + 1.5));
}

class BothFills : public XPUtilsFixture {
protected:
    // The base class clears the records first, then the real library is looked up. A fatal failure
    // here keeps the test body from running, so the system fill is not tried without the
    // function's address.
    void SetUp() override {
        XPUtilsFixture::SetUp();
        Initialize(Lookup::Real);
        ASSERT_NE(XPUtils::GradientFillAddress(), nullptr) << "msimg32 has no GradientFill here";
    }
};

// The exact ramp of one channel.
int Exact(int s, int e, int i, int n) {
    // A ramp of one pixel has n = 0 and takes the start colour, which also avoids the division by
    // zero. The step is rounded before it is added to s, and nearbyint rounds ties to even in the
    // default rounding mode.
    return n == 0 ? s : s + static_cast<int>(std::nearbyint(static_cast<double>((e - s) * i) / n));
}

COLORREF ExactColour(COLORREF s, COLORREF e, int i, int n) {
    return RGB(Exact(Red(s), Red(e), i, n), Exact(Green(s), Green(e), i, n), Exact(Blue(s), Blue(e), i, n));
}

// Checks every pixel of rect on dc against the exact ramp.
void ExpectRamp(HDC dc, const TRect& rect, COLORREF start, COLORREF end, bool horizontal, bool exact) {
    // The rectangle must not be empty, since the tolerance divides by this length.
    const int length = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    const int tolerance = exact ? 0 : GdiTolerance(start, end, length);
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const int i = horizontal ? x - rect.left : y - rect.top;
            // Dividing by length - 1 puts the start colour on the first pixel and the exact end
            // colour on the last one.
            const COLORREF want = ExactColour(start, end, i, length - 1);
            const COLORREF got = GetPixel(dc, x, y);
            if (Distance(want, got) > tolerance) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << Hex(got) << ", ramp gives " << Hex(want)
                              << " (tolerance " << tolerance << ")";
                // The first wrong pixel ends the check, as one shifted ramp would otherwise report
                // thousands of them.
                return;
            }
        }
    }
}

// With 256 pixels N is 255, equal to the span of the grey levels, so the fraction cancels and
// pixel i must be grey level i.
TEST_F(BothFills, BlackToWhiteOver256PixelsStepsOneGreyLevelPerPixel) {
    WindowSurface window(300, 300);
    for (const Implementation& impl : Implementations) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(impl.name) + (horizontal ? ", left to right" : ", top to bottom"));
            const TRect rect = horizontal ? TRect{10, 20, 266, 28} : TRect{20, 10, 28, 266};
            impl.fill(window.dc, rect, classlib::clBlack, classlib::clWhite, horizontal);
            ExpectRamp(window.dc, rect, RGB(0, 0, 0), RGB(255, 255, 255), horizontal, impl.exact);
            // The ramp begins exactly at black, in either implementation.
            EXPECT_EQ(GetPixel(window.dc, rect.left, rect.top), RGB(0, 0, 0));
        }
    }
}

TEST_F(BothFills, SystemColoursAreResolvedBeforeInterpolation) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    // Two equal colours would give a flat ramp, on which a fill that mixed up its ends would go
    // unnoticed.
    ASSERT_NE(face, text);
    WindowSurface window(200, 100);
    for (const Implementation& impl : Implementations) {
        SCOPED_TRACE(impl.name);
        const TRect rect{5, 5, 105, 25};
        impl.fill(window.dc, rect, classlib::clBtnFace, classlib::clWindowText, true);
        ExpectRamp(window.dc, rect, face, text, true, impl.exact);
    }
}

// The two implementations paint the same ramp, to within GDI's rounding.
TEST_F(BothFills, DrawTheSameRamp) {
    struct Ramp {
        TRect rect;
        COLORREF start, end;
        bool horizontal;
    };
    // The second ramp starts away from the origin and keeps blue at 77 at both ends; its length of
    // 83 allows floor(255 / 83 + 1.5) = 4 levels. The last one is so short that each step is large
    // compared with its span.
    const Ramp ramps[] = {
        {{0, 0, 100, 20}, RGB(10, 200, 30), RGB(250, 5, 128), true},
        {{3, 7, 40, 90}, RGB(255, 0, 77), RGB(0, 255, 77), false},
        {{0, 0, 3, 5}, RGB(0, 0, 0), RGB(5, 5, 5), true},
    };
    for (const Ramp& r : ramps) {
        // The right and bottom edges serve as the surface's size, which leaves room for the offset
        // of a rectangle that does not begin at 0,0.
        const int w = r.rect.right, h = r.rect.bottom;
        // Each implementation paints on a surface of its own, so the pixels of both can be
        // compared afterwards.
        DibSurface pixel(w, h), system(w, h);
        XPUtils::PixelGradientFill(pixel.dc, r.rect, r.start, r.end, r.horizontal);
        XPUtils::SystemGradientFill(system.dc, r.rect, r.start, r.end, r.horizontal);
        const int length = r.horizontal ? r.rect.right - r.rect.left : r.rect.bottom - r.rect.top;
        const int tolerance = GdiTolerance(r.start, r.end, length);
        for (int y = r.rect.top; y < r.rect.bottom; ++y)
            for (int x = r.rect.left; x < r.rect.right; ++x) {
                const COLORREF a = GetPixel(pixel.dc, x, y), b = GetPixel(system.dc, x, y);
                ASSERT_LE(Distance(a, b), tolerance) << x << "," << y << ": " << Hex(a) << " against " << Hex(b);
            }
    }
}

}  // namespace
