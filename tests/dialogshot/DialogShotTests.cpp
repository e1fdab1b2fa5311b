// dialogshot.exe, run once: the picture it writes is the dialog's whole window, and what
// the restyled controls draw is in it, in this system's colours.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "HostPaths.h"
#include "classlib/Graphics.h"

namespace {

using json = nlohmann::json;

struct Rect {
    int left, top, right, bottom;
    friend std::ostream& operator<<(std::ostream& O, const Rect& R) {
        return O << "[" << R.left << "," << R.top << "," << R.right << "," << R.bottom << "]";
    }
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
    int Sum() const { return r + g + b; }
    friend std::ostream& operator<<(std::ostream& O, const Rgb& C) {
        return O << "(" << C.r << "," << C.g << "," << C.b << ")";
    }
};

Rgb ColorOf(classlib::TColor Color) {
    const COLORREF c = classlib::ColorToRGB(Color);
    return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Runs Exe with Args, its standard output into a file; the exit code, or -1 when it
// could not start or did not end in time (it is then stopped).
int RunProgram(const std::string& Exe, const std::string& Args, const std::string& OutputFile) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE out = CreateFileA(OutputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string commandLine = "\"" + Exe + "\" " + Args;
    const BOOL started =
        CreateProcessA(Exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(out);
    if (!started) return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, 45000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &code);
    } else {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

std::string TempFile(const char* Prefix) {
    char folder[MAX_PATH] = {}, file[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, Prefix, 0, file);
    return file;
}

// One run of the tool for all tests: the picture and what the tool says is in it.
class DialogShot : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string png = TempFile("dsp"), stdoutFile = TempFile("dso");
        ExitCode = RunProgram(hostsupport::ExeFolder() + "dialogshot.exe", "\"" + png + "\"", stdoutFile);
        std::ifstream in(stdoutFile);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        Description = json::parse(text, nullptr, false);
        int channels = 0;
        Pixels.reset(stbi_load(png.c_str(), &Width, &Height, &channels, 3));
        DeleteFileA(png.c_str());
        DeleteFileA(stdoutFile.c_str());
    }
    static void TearDownTestSuite() { Pixels.reset(); }

    void SetUp() override {
        ASSERT_EQ(ExitCode, 0);
        ASSERT_TRUE(Description.is_object()) << "standard output is no JSON document";
        ASSERT_TRUE(Pixels) << "no PNG was written: " << stbi_failure_reason();
    }

    static Rect RectOf(const char* Name) {
        const json& r = Description.at(Name);
        return Rect{r.at(0).get<int>(), r.at(1).get<int>(), r.at(2).get<int>(), r.at(3).get<int>()};
    }
    static Rgb At(int X, int Y) {
        const std::uint8_t* p = Pixels.get() + (static_cast<std::size_t>(Y) * Width + X) * 3;
        return Rgb{p[0], p[1], p[2]};
    }
    static int Count(const Rect& R, const Rgb& C) {
        int n = 0;
        for (int y = R.top; y < R.bottom; ++y)
            for (int x = R.left; x < R.right; ++x) n += At(x, y) == C;
        return n;
    }
    // The rectangle around (X, Y) that reaches, along its row and its column, as far as
    // the pixels that are not C go, within Limit.
    static Rect StretchOtherThan(int X, int Y, const Rgb& C, const Rect& Limit) {
        Rect r{X, Y, X + 1, Y + 1};
        while (r.left > Limit.left && !(At(r.left - 1, Y) == C)) --r.left;
        while (r.right < Limit.right && !(At(r.right, Y) == C)) ++r.right;
        while (r.top > Limit.top && !(At(X, r.top - 1) == C)) --r.top;
        while (r.bottom < Limit.bottom && !(At(X, r.bottom) == C)) ++r.bottom;
        return r;
    }
    // The smallest rectangle within R holding every pixel for which Is holds; empty
    // (right <= left) when none does.
    template <class Pred>
    static Rect BoundsWhere(const Rect& R, Pred Is) {
        Rect b{R.right, R.bottom, R.left, R.top};
        for (int y = R.top; y < R.bottom; ++y)
            for (int x = R.left; x < R.right; ++x)
                if (Is(At(x, y))) b = Rect{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
                                           std::max(b.bottom, y + 1)};
        return b;
    }
    // The longest stretch of one row of R that is all colour C.
    static int LongestRowOf(const Rect& R, const Rgb& C) {
        int longest = 0;
        for (int y = R.top; y < R.bottom; ++y)
            for (int x = R.left, run = 0; x < R.right; ++x) {
                run = At(x, y) == C ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        return longest;
    }
    // The pixels of R's top row that are not C.
    static int TopRowOtherThan(const Rect& R, const Rgb& C) {
        int n = 0;
        for (int x = R.left; x < R.right; ++x) n += !(At(x, R.top) == C);
        return n;
    }

    struct Freer {
        void operator()(std::uint8_t* P) const { stbi_image_free(P); }
    };
    static inline int ExitCode = -1;
    static inline json Description;
    static inline std::unique_ptr<std::uint8_t, Freer> Pixels;
    static inline int Width = 0, Height = 0;
};

TEST_F(DialogShot, ThePictureIsTheWholeWindowAroundTheControls) {
    EXPECT_EQ(Width, Description.at("width").get<int>());
    EXPECT_EQ(Height, Description.at("height").get<int>());
    // The frame on every side, the caption above.
    const Rect client = RectOf("client");
    EXPECT_GT(client.left, 0) << client;
    EXPECT_GT(client.top, client.left) << client;
    EXPECT_LT(client.right, Width) << client;
    EXPECT_LT(client.bottom, Height) << client;
    const Rect caption = RectOf("caption");
    EXPECT_TRUE(caption.left >= 0 && caption.top >= 0 && caption.right <= Width && caption.bottom <= client.top &&
                caption.left < caption.right && caption.top < caption.bottom)
        << "caption " << caption << " above " << client;
    for (const char* name : {"label", "checkBox", "groupBox", "groupEdit", "dialogEdit", "frame", "frameEdit"}) {
        const Rect r = RectOf(name);
        EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                    r.bottom <= client.bottom && r.left < r.right && r.top < r.bottom)
            << name << " " << r << " in " << client;
    }
}

TEST_F(DialogShot, TheGrayLabelIsDrawnInTheDarkShadow) {
    ASSERT_NE(ColorOf(classlib::clGrayText), ColorOf(classlib::cl3DDkShadow));
    // Smoothed text only blends toward the lighter background: its darkest pixels are
    // the text colour itself.
    const Rect r = RectOf("label");
    Rgb darkest{255, 255, 255};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (At(x, y).Sum() < darkest.Sum()) darkest = At(x, y);
    EXPECT_EQ(darkest, ColorOf(classlib::cl3DDkShadow)) << r;
}

TEST_F(DialogShot, TheFocusedEditInTheGroupBoxIsOpaqueAndShowsItsSelection) {
    const Rect edit = RectOf("groupEdit");
    EXPECT_EQ(TopRowOtherThan(edit, ColorOf(classlib::clBtnShadow)), 0) << "outer frame of " << edit;
    const Rect inner{edit.left + 1, edit.top + 1, edit.right - 1, edit.bottom - 1};
    EXPECT_EQ(TopRowOtherThan(inner, ColorOf(classlib::clWindow)), 0) << "inner frame of " << edit;
    EXPECT_GT(Count(edit, ColorOf(classlib::clHighlight)), 0) << edit;
    EXPECT_GT(Count(edit, ColorOf(classlib::clHighlightText)), 0) << edit;
}

TEST_F(DialogShot, TheEditOnTheDialogIsTransparentWithBlueText) {
    const Rect edit = RectOf("dialogEdit");
    // No frame and no fill: its top row is the dialog's background just above it.
    EXPECT_EQ(TopRowOtherThan(edit, At(edit.left, edit.top - 1)), 0) << edit;
    EXPECT_GT(Count(edit, Rgb{0, 0, 255}), 0) << edit;
    EXPECT_EQ(Count(edit, ColorOf(classlib::clHighlight)), 0) << "nothing selected in " << edit;
}

TEST_F(DialogShot, NoEditShowsTheMouseOverUnderline) {
    // The mouse-over look underlines the text: a line in the text colour under all of it.
    // No stroke of a letter is as long as the line of text is high.
    const struct {
        const char* Name;
        classlib::TColor Text;
    } Edits[] = {
        {"groupEdit", classlib::clWindowText},
        {"dialogEdit", classlib::clBlue},
        {"frameEdit", classlib::clWindowText},
    };
    for (const auto& E : Edits) {
        const Rect edit = RectOf(E.Name);
        // Inside the frames; the line of text is as high as that less the margin ring.
        const Rect inside{edit.left + 2, edit.top + 2, edit.right - 2, edit.bottom - 2};
        const int lineHeight = inside.bottom - inside.top - 2;
        const Rgb text = ColorOf(E.Text);
        ASSERT_GT(Count(inside, text), 0) << "no text in " << text << " in " << E.Name << " " << edit;
        EXPECT_LT(LongestRowOf(inside, text), lineHeight)
            << E.Name << " " << edit << " shows a line under its text, as with the mouse over it";
    }
}

TEST_F(DialogShot, TheCloseButtonShowsACrossNotALetter) {
    // The button is the stretch of the title bar's middle row, nearest its right end,
    // that is not the bar's colour; its glyph lies on the face inside its raised edge.
    const Rect caption = RectOf("caption");
    ASSERT_TRUE(caption.left >= 0 && caption.top >= 0 && caption.right <= Width && caption.bottom <= Height &&
                caption.left < caption.right && caption.top < caption.bottom)
        << "caption " << caption << " in a picture of " << Width << "x" << Height;
    const int midY = (caption.top + caption.bottom) / 2;
    const Rgb bar = At(caption.right - 1, midY);
    int x = caption.right - 1;
    while (x > caption.left && At(x, midY) == bar) --x;
    ASSERT_GT(x, caption.left) << "no button on the title bar " << caption;
    const Rect stretch = StretchOtherThan(x, midY, bar, caption);
    const Rect button = StretchOtherThan((stretch.left + stretch.right) / 2, midY, bar, caption);
    const Rgb face = ColorOf(classlib::clBtnFace), text = ColorOf(classlib::clSystemColor | COLOR_BTNTEXT);
    const Rect inside = BoundsWhere(button, [&](const Rgb& C) { return C == face; });
    ASSERT_LT(inside.left, inside.right) << "the button " << button << " has no face";

    // Ink: nearer the text colour than the face, smoothed edges included.
    const auto isInk = [&](const Rgb& C) { return 2 * C.Sum() < face.Sum() + text.Sum(); };
    const Rect ink = BoundsWhere(inside, isInk);
    ASSERT_LT(ink.left, ink.right) << "no glyph on the button " << button;
    const int w = ink.right - ink.left, h = ink.bottom - ink.top;
    const auto inkAt = [&](int X, int Y) {
        return X >= ink.left && X < ink.right && Y >= ink.top && Y < ink.bottom && isInk(At(X, Y));
    };
    std::string picture;
    int inkPixels = 0, unmirrored = 0;
    for (int y = ink.top; y < ink.bottom; ++y) {
        for (int x = ink.left; x < ink.right; ++x) {
            const bool on = inkAt(x, y);
            picture += on ? '#' : '.';
            if (!on) continue;
            ++inkPixels;
            const int mx = ink.left + ink.right - 1 - x, my = ink.top + ink.bottom - 1 - y;
            unmirrored += !inkAt(mx, y) + !inkAt(x, my);
        }
        picture += '\n';
    }
    // A letter (the font's "r" where the symbol font is missing) is neither symmetric
    // nor reaches all four corners; smoothing may round an edge pixel differently.
    EXPECT_LE(8 * unmirrored, inkPixels) << "an asymmetric glyph on the button " << button << ":\n" << picture;
    const int steps = std::max(w, h);
    int offDiagonals = 0;
    for (int i = 0; i < steps; ++i) {
        const int dx = steps > 1 ? i * (w - 1) / (steps - 1) : 0, dy = steps > 1 ? i * (h - 1) / (steps - 1) : 0;
        const int y = ink.top + dy;
        for (const int cx : {ink.left + dx, ink.right - 1 - dx})
            offDiagonals += !(inkAt(cx - 1, y) || inkAt(cx, y) || inkAt(cx + 1, y));
    }
    EXPECT_EQ(offDiagonals, 0) << "the glyph on the button " << button << " is no cross (is the symbol font "
                               << "Marlett in the prefix's Fonts?):\n" << picture;
    // Not a dot, which the checks above cannot tell from a cross.
    const int room = std::min(inside.right - inside.left, inside.bottom - inside.top);
    EXPECT_GE(3 * std::min(w, h), room) << "a glyph of " << w << "x" << h << " on the button " << button;
}

}  // namespace
