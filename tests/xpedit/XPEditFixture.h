// A shown form with one XP edit on it, real messages to the edit's window, keys and the
// cursor through the system-call seams, GDI calls counted, pixels read back, and
// positions from the edit's font as GetTextExtentPoint32A measures it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ClassLibSupport.h"
#include "WindowPixels.h"
#include "classlib/ClassLib.h"
#include "dialogs/XPEdits2.h"

namespace xpedittest {

using classlib::SystemCalls;
using XPEdits2::TCustomXPEdit;

// The class library and this module around all tests of the program.
class XPEditEnvironment : public testsupport::ClassLibEnvironment {
public:
    void SetUp() override {
        testsupport::ClassLibEnvironment::SetUp();
        // An exception inside a window procedure fails the test instead of opening a box.
        classlib::Application()->OnException = [](classlib::TObject*, const std::exception& E) {
            ADD_FAILURE() << "exception in a window procedure: " << E.what();
        };
        XPEdits2::InitializeXPEdits2();
    }
    void TearDown() override {
        XPEdits2::FinalizeXPEdits2();
        testsupport::ClassLibEnvironment::TearDown();
    }
};

inline testing::Environment* const Environment = testing::AddGlobalTestEnvironment(new XPEditEnvironment);

// What the fake system calls report and count.
struct FakeSystem {
    std::set<int> Physical;  // keys down for GetAsyncKeyState
    std::set<int> Recorded;  // keys down for GetKeyState (the message's state)
    POINT Cursor{-1000, -1000};
    int TextExtentCalls = 0;
    std::vector<std::pair<const char*, int>> Measured;  // text and count of each extent call
    int ExtTextOutCalls = 0;
    int WindowRectCalls = 0;
    // Device contexts and clip regions the edit took through the seam and has not given
    // back yet, and how many it took.
    std::set<HDC> LiveDCs;
    std::set<HGDIOBJ> LiveRegions;
    int DCsTaken = 0, RegionsMade = 0;
    // Shows less hides of the caret that exists, and that figure at each destruction.
    int CaretsMade = 0, CaretShown = 0;
    std::vector<int> ShownAtDestroy;
};

inline FakeSystem Fake;

inline SHORT WINAPI FakeAsyncKeyState(int Key) { return Fake.Physical.count(Key) ? SHORT(0x8000) : SHORT(0); }
inline SHORT WINAPI FakeKeyState(int Key) { return Fake.Recorded.count(Key) ? SHORT(0x8000) : SHORT(0); }
inline BOOL WINAPI FakeCursorPos(LPPOINT Point) {
    *Point = Fake.Cursor;
    return TRUE;
}
inline BOOL WINAPI CountedTextExtent(HDC Dc, LPCSTR Text, int Count, int Max, LPINT Fit, LPINT Dx, LPSIZE Size) {
    ++Fake.TextExtentCalls;
    Fake.Measured.emplace_back(Text, Count);
    return classlib::DefaultSystemCalls.GetTextExtentExPointA(Dc, Text, Count, Max, Fit, Dx, Size);
}
inline BOOL WINAPI CountedExtTextOut(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, LPCSTR Text, UINT Count,
                                     const INT* Dx) {
    ++Fake.ExtTextOutCalls;
    return classlib::DefaultSystemCalls.ExtTextOutA(Dc, X, Y, Options, Rect, Text, Count, Dx);
}
inline BOOL WINAPI CountedWindowRect(HWND Window, LPRECT Rect) {
    ++Fake.WindowRectCalls;
    return classlib::DefaultSystemCalls.GetWindowRect(Window, Rect);
}
inline HDC WINAPI CountedGetDC(HWND Window) {
    HDC Dc = classlib::DefaultSystemCalls.GetDC(Window);
    if (Dc) ++Fake.DCsTaken, Fake.LiveDCs.insert(Dc);
    return Dc;
}
inline int WINAPI CountedReleaseDC(HWND Window, HDC Dc) {
    Fake.LiveDCs.erase(Dc);
    return classlib::DefaultSystemCalls.ReleaseDC(Window, Dc);
}
inline HRGN WINAPI CountedRegion(const RECT* Rect) {
    HRGN Region = classlib::DefaultSystemCalls.CreateRectRgnIndirect(Rect);
    if (Region) ++Fake.RegionsMade, Fake.LiveRegions.insert(Region);
    return Region;
}
inline BOOL WINAPI CountedDeleteObject(HGDIOBJ Object) {
    Fake.LiveRegions.erase(Object);
    return classlib::DefaultSystemCalls.DeleteObject(Object);
}
inline BOOL WINAPI CountedCreateCaret(HWND Window, HBITMAP Bitmap, int Width, int Height) {
    ++Fake.CaretsMade;
    Fake.CaretShown = 0;
    return classlib::DefaultSystemCalls.CreateCaret(Window, Bitmap, Width, Height);
}
inline BOOL WINAPI CountedShowCaret(HWND Window) {
    ++Fake.CaretShown;
    return classlib::DefaultSystemCalls.ShowCaret(Window);
}
inline BOOL WINAPI CountedHideCaret(HWND Window) {
    --Fake.CaretShown;
    return classlib::DefaultSystemCalls.HideCaret(Window);
}
inline BOOL WINAPI CountedDestroyCaret() {
    Fake.ShownAtDestroy.push_back(Fake.CaretShown);
    Fake.CaretShown = 0;
    return classlib::DefaultSystemCalls.DestroyCaret();
}

// Key modifiers of a message: the state GetKeyState reports while it is handled.
enum Mods : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

class XPEditTest : public testsupport::ShownForm {
public:
    classlib::TSystemCallsScope Scope;
    TCustomXPEdit* Edit = nullptr;
    int Changes = 0;  // OnChange of Edit

    void SetUp() override {
        Fake = FakeSystem{};
        SystemCalls.GetAsyncKeyState = FakeAsyncKeyState;
        SystemCalls.GetKeyState = FakeKeyState;
        SystemCalls.GetCursorPos = FakeCursorPos;
        SystemCalls.GetTextExtentExPointA = CountedTextExtent;
        SystemCalls.ExtTextOutA = CountedExtTextOut;
        SystemCalls.GetWindowRect = CountedWindowRect;
        SystemCalls.GetDC = CountedGetDC;
        SystemCalls.ReleaseDC = CountedReleaseDC;
        SystemCalls.CreateRectRgnIndirect = CountedRegion;
        SystemCalls.DeleteObject = CountedDeleteObject;
        SystemCalls.CreateCaret = CountedCreateCaret;
        SystemCalls.ShowCaret = CountedShowCaret;
        SystemCalls.HideCaret = CountedHideCaret;
        SystemCalls.DestroyCaret = CountedDestroyCaret;
        testsupport::ShownForm::SetUp();
        Form->SetColor(FormColor);
        Edit = NewEdit(Form, Form, 10, 10, 200);
        Edit->SetOnChange([this](classlib::TObject* Sender) {
            EXPECT_EQ(Sender, Edit);
            ++Changes;
        });
        Pump();
    }
    // Frees what a test put on the form, the fixture's edit too.
    void ClearForm() {
        while (Form->ComponentCount() > 0) delete Form->Components(Form->ComponentCount() - 1);
        while (Form->ControlCount() > 0) delete Form->Controls(Form->ControlCount() - 1);
        Edit = nullptr;
    }

    static constexpr classlib::TColor FormColor = 0x0040A040;

    // An edit on Parent, shown, with its window.
    static TCustomXPEdit* NewEdit(classlib::TComponent* Owner, classlib::TWinControl* Parent, int X, int Y, int Width) {
        auto* E = new TCustomXPEdit(Owner);
        E->SetBounds(X, Y, Width, 21);
        E->SetParent(Parent);
        E->HandleNeeded();
        return E;
    }

    static void Pump() { testsupport::PumpMessages(); }

    HWND Window() { return Edit->Handle(); }

    // ---- Input ----
    LRESULT Send(UINT Msg, WPARAM W = 0, LPARAM L = 0) { return SendMessageA(Window(), Msg, W, L); }

    // A key as the message reports it; Physical says whether Shift is down for
    // GetAsyncKeyState too (by default as the message says).
    void Key(WORD VirtualKey, unsigned Modifiers = None) {
        Hold(Modifiers);
        Send(WM_KEYDOWN, VirtualKey, (Modifiers & Alt) ? LPARAM(0x20000001) : LPARAM(1));
        Hold(None);
    }
    void Char(char C, unsigned Modifiers = None) {
        Hold(Modifiers);
        Send(WM_CHAR, static_cast<unsigned char>(C), 1);
        Hold(None);
    }
    void Type(const std::string& Text) {
        for (char C : Text) Char(C, (C >= 'A' && C <= 'Z') ? Shift : None);
    }
    static void Hold(unsigned Modifiers) {
        Fake.Physical.clear();
        Fake.Recorded.clear();
        if (Modifiers & Shift) Fake.Physical.insert(VK_SHIFT), Fake.Recorded.insert(VK_SHIFT);
        if (Modifiers & Ctrl) Fake.Physical.insert(VK_CONTROL), Fake.Recorded.insert(VK_CONTROL);
        if (Modifiers & Alt) Fake.Physical.insert(VK_MENU), Fake.Recorded.insert(VK_MENU);
    }
    void Mouse(UINT Msg, int X, int Y, WPARAM Keys = 0) { Send(Msg, Keys, MAKELPARAM(X, Y)); }
    void Click(int X, int Y, WPARAM Keys = 0) {
        Mouse(WM_LBUTTONDOWN, X, Y, Keys | MK_LBUTTON);
        Mouse(WM_LBUTTONUP, X, Y, Keys);
    }
    // A double click with the cursor at client (X, Y), as the system delivers it.
    void DoubleClick(int X, int Y) {
        POINT P{X, Y};
        ClientToScreen(Window(), &P);
        Fake.Cursor = P;
        Click(X, Y);
        Mouse(WM_LBUTTONDBLCLK, X, Y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, X, Y);
    }

    // ---- Clipboard ----
    static void SetClipboard(const std::string& Text) { classlib::Clipboard()->SetAsText(Text); }
    static std::string ClipboardText() { return classlib::Clipboard()->AsText(); }
    static void EmptyTheClipboard() {
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
    }
    // Null: the clipboard holds no text.
    static void SetClipboardOrNothing(const char* Text) {
        if (Text)
            SetClipboard(Text);
        else
            EmptyTheClipboard();
    }

    // Text, caret and selection in one value, for comparisons.
    struct State {
        std::string Text;
        int Caret, SelStart, SelLength;
        bool operator==(const State&) const = default;
        friend std::ostream& operator<<(std::ostream& O, const State& S) {
            return O << "'" << S.Text << "' caret " << S.Caret << " sel " << S.SelStart << "+" << S.SelLength;
        }
    };
    State Now() { return State{Edit->Text(), Edit->CaretPos(), Edit->SelStart(), Edit->SelLength()}; }
    // Text set from outside, then the caret and the selection [SelFrom, Caret).
    void Prepare(const std::string& Text, int SelFrom, int Caret) {
        Edit->SetText("");
        Edit->SetText(Text);
        Edit->SetSelStart(SelFrom);
        Hold(Shift);
        Edit->MoveCaret(Caret);
        Hold(None);
        Changes = 0;
    }

    // ---- Measuring, with the edit's font ----
    // The width the text area offers to fully visible characters.
    int AreaWidth() {
        HDC Dc = GetDC(Window());
        HGDIOBJ Old = SelectObject(Dc, Edit->Font()->Handle());
        TEXTMETRICA Tm;
        GetTextMetricsA(Dc, &Tm);
        SelectObject(Dc, Old);
        ReleaseDC(Window(), Dc);
        RECT R;
        GetClientRect(Window(), &R);
        return R.right - 6 - Tm.tmOverhang;
    }
    int Width(const std::string& Text) {
        HDC Dc = GetDC(Window());
        HGDIOBJ Old = SelectObject(Dc, Edit->Font()->Handle());
        SIZE S{0, 0};
        GetTextExtentPoint32A(Dc, Text.c_str(), static_cast<int>(Text.size()), &S);
        SelectObject(Dc, Old);
        ReleaseDC(Window(), Dc);
        return S.cx;
    }
    // The client x at which display character I of the edit starts.
    int CharX(int I) {
        const std::string& T = Edit->DisplayText();
        return 3 + Width(T.substr(static_cast<std::size_t>(Edit->FirstVisible()),
                                  static_cast<std::size_t>(I - Edit->FirstVisible())));
    }
    // A client x that maps to boundary I: a pixel right of the boundary's drawn position.
    int XOfBoundary(int I) { return CharX(I) - 3 + 1; }
    // How many characters of T from First fit into the text area whole.
    int FitsFrom(const std::string& T, int First) {
        const int Area = AreaWidth();
        int N = 0;
        while (First + N < int(T.size()) && Width(T.substr(First, N + 1)) <= Area) ++N;
        return N;
    }
    // The smallest index from which the characters of T up to End fit into the text area.
    int StartFittingBefore(const std::string& T, int End) {
        const int Area = AreaWidth();
        int I = End;
        while (I > 0 && Width(T.substr(I - 1, End - I + 1)) <= Area) --I;
        return I;
    }
    // The first visible index once the caret stands at Caret, from a view that started at
    // First: the view moves only when the caret is outside what is fully visible.
    int ViewFollowingCaret(const std::string& T, int First, int Caret) {
        if (Caret < First) return Caret;
        if (Caret > First + FitsFrom(T, First)) return StartFittingBefore(T, Caret);
        return First;
    }

    // ---- Pixels ----
    // The form and everything on it painted anew, as after uncovering.
    void Repaint() {
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
    }
    // What the edit's window shows, read with the caret hidden.
    testsupport::WindowPixels Screen() {
        HideCaret(Window());
        testsupport::WindowPixels P(Window());
        ShowCaret(Window());
        return P;
    }
    // What the edit's window shows now, without painting anything first.
    testsupport::WindowPixels ScreenAsShown() {
        HideCaret(Window());
        testsupport::WindowPixels P(Window(), testsupport::WindowPixels::AsShown);
        ShowCaret(Window());
        return P;
    }
    COLORREF Pixel(int X, int Y) { return Screen().At(X, Y); }
    // How many pixels of the rectangle (client, right and bottom exclusive) have colour C.
    int CountColor(RECT R, classlib::TColor Color) {
        const COLORREF Want = classlib::ColorToRGB(Color);
        const testsupport::WindowPixels P = Screen();
        int N = 0;
        for (int Y = R.top; Y < R.bottom; ++Y)
            for (int X = R.left; X < R.right; ++X) N += P.At(X, Y) == Want;
        return N;
    }
    static int Area(RECT R) { return (R.right - R.left) * (R.bottom - R.top); }
    // The cells of display characters [From, To) on the text line.
    RECT Cells(int From, int To) { return RECT{CharX(From), 3, CharX(To), 3 + Edit->TextHeight()}; }
};

inline COLORREF Rgb(classlib::TColor C) { return classlib::ColorToRGB(C); }

}  // namespace xpedittest
