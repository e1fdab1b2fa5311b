// What the edit paints, read back from the screen, its colour set, and the transparent
// mode: the repaint of what lies beneath, the list of edits and its hook.
#include <array>
#include <string>
#include <vector>

#include "XPEditFixture.h"
#include "classlib/Messages.h"
#include "classlib/TypInfo.h"

using namespace xpedittest;
using classlib::TColor;
using XPEdits2::TXPEditColors;

namespace {

// A marker that no colour of the edit or the form equals. Where it is still found after a paint,
// nothing was painted.
constexpr TColor Magenta = 0x00FF00FF;

class XPEditPaint : public XPEditTest {
public:
    void SetUp() override {
        // Comes first because it creates the edit whose font is set next.
        XPEditTest::SetUp();
        // An edit's font starts in a system colour. Black gives the text a fixed ink that can be
        // counted in the pixels.
        Edit->Font()->SetColor(classlib::clBlack);
    }
    RECT Client() {
        RECT R;
        GetClientRect(Window(), &R);
        return R;
    }
    // The text line across the whole text rectangle.
    RECT Line(int Left, int Right) { return RECT{Left, 3, Right, 3 + Edit->TextHeight()}; }
    // Draws straight into the window without invalidating it. The colour therefore stays until
    // something really paints over it.
    void Fill(HWND W, RECT R, TColor C) {
        HDC Dc = GetDC(W);
        HBRUSH B = CreateSolidBrush(C);
        FillRect(Dc, &R, B);
        DeleteObject(B);
        ReleaseDC(W, Dc);
    }
    // One paint of the edit alone, with the GDI calls counted.
    void PaintEdit() {
        // Both counters are cleared just before the paint, so afterwards they hold the calls of
        // this one paint.
        Fake.ExtTextOutCalls = 0;
        Fake.TextExtentCalls = 0;
        InvalidateRect(Window(), nullptr, TRUE);
        // Has the pending paint done at once, before the call returns, so no message loop is
        // needed and no other window gets to paint in between.
        UpdateWindow(Window());
    }
};

// Records the colour set each time the edit is invalidated.
class TRecordingEdit : public TCustomXPEdit {
public:
    using TCustomXPEdit::TCustomXPEdit;
    std::vector<std::array<TColor, 4>> Seen;
    // Lets a test see the state of the colours at the moment of each repaint, which shows the
    // order in which they were set.
    void Invalidate() override {
        // Without a colour set there is nothing to record, but the inherited invalidation below
        // still has to take place.
        if (TXPEditColors* C = Colors()) {
            const std::array<TColor, 4> S{C->Color(), C->FrameColor(), C->DisabledDarkColor(), C->DisabledLightColor()};
            // Compares with the last entry only. Repeated invalidations with unchanged colours
            // leave one entry, while a colour that comes back later is recorded again.
            if (Seen.empty() || Seen.back() != S) Seen.push_back(S);
        }
        TCustomXPEdit::Invalidate();
    }
};

}  // namespace

// ---------------------------------------------------------------- colours of a paint

TEST_F(XPEditPaint, TheFourColourStates) {
    // Refers to the colours of the fixture's edit, which ClearForm removes in the first round. The
    // table copies the values before that, so D must not be read inside the loop.
    const TXPEditColors& D = *Edit->Colors();
    struct Case {
        const char* What;
        bool PanelEnabled, EditEnabled, Focused, HideSelection;
        TColor Frame, Back, Text, SelBack;
    };
    const Case Cases[] = {
        {"enabled, focused", true, true, true, true, D.FrameColor(), D.Color(), classlib::clBlack,
         classlib::clHighlight},
        {"enabled, not focused", true, true, false, true, D.FrameColor(), D.Color(), classlib::clBlack, D.Color()},
        {"enabled, selection kept", true, true, false, false, D.FrameColor(), D.Color(), classlib::clBlack,
         classlib::clHighlight},
        {"disabled, selection kept", true, false, false, false, D.DisabledDarkColor(), D.DisabledLightColor(),
         D.DisabledDarkColor(), D.DisabledDarkColor()},
        {"disabled", true, false, false, true, D.DisabledDarkColor(), D.DisabledLightColor(), D.DisabledDarkColor(),
         D.DisabledLightColor()},
        {"enabled edit on a disabled panel", false, true, false, true, D.DisabledDarkColor(), D.DisabledLightColor(),
         D.DisabledDarkColor(), D.DisabledLightColor()},
    };
    for (const Case& C : Cases) {
        ClearForm();
        auto* Panel = new classlib::TCustomControl(Form);
        Panel->SetBounds(5, 5, 300, 60);
        Panel->SetParent(Form);
        Edit = NewEdit(Form, Panel, 5, 5, 200);
        // This edit is a new one and has not got the black font that SetUp gave to the fixture's
        // edit.
        Edit->Font()->SetColor(classlib::clBlack);
        Edit->SetTransparent(false);
        Edit->SetHideSelection(C.HideSelection);
        if (C.Focused) Edit->SetFocus();  // entering selects everything: select afterwards
        Prepare("ab    cd", 2, 6);
        // Disabling comes last, since a disabled window cannot take the focus.
        Edit->SetEnabled(C.EditEnabled);
        Panel->SetEnabled(C.PanelEnabled);
        Repaint();
        const RECT R = Client();
        // Halfway down, the left edge shows one layer per column: the frame in column 0, the inner
        // frame in 1, the margin in 2 and the text from 3 on.
        const int Mid = R.bottom / 2;
        EXPECT_EQ(Pixel(0, Mid), Rgb(C.Frame)) << C.What << ": outer frame";
        EXPECT_EQ(Pixel(R.right - 1, Mid), Rgb(C.Frame)) << C.What << ": outer frame";
        EXPECT_EQ(Pixel(1, Mid), Rgb(C.Back)) << C.What << ": inner frame";
        EXPECT_EQ(Pixel(2, Mid), Rgb(C.Back)) << C.What << ": margin";
        EXPECT_EQ(Pixel(R.right - 5, 4), Rgb(C.Back)) << C.What << ": tail";
        // The text line covers the rows from 3 to TextHeight + 2, and the client area is
        // TextHeight + 6 high. Its bottom less 3 is therefore the first row below the line.
        EXPECT_EQ(Pixel(5, R.bottom - 3), Rgb(C.Back)) << C.What << ": below the line";
        EXPECT_GT(CountColor(Cells(0, 2), C.Text), 0) << C.What << ": text";
        // Characters 2 to 5 are spaces, so their cells hold no ink and every single pixel has to
        // show the selection's background.
        EXPECT_EQ(CountColor(Cells(2, 6), C.SelBack), Area(Cells(2, 6))) << C.What << ": selection";
    }
}

TEST_F(XPEditPaint, ATransparentEditShowsItsFocusedSelectionOnly) {
    ASSERT_TRUE(Edit->Transparent());
    Edit->SetFocus();
    Prepare("ab    cd", 2, 6);
    Repaint();
    const RECT R = Client();
    // No frames, no background, no margin: the form shows through.
    EXPECT_EQ(Pixel(0, R.bottom / 2), Rgb(FormColor));
    EXPECT_EQ(Pixel(1, R.bottom / 2), Rgb(FormColor));
    // The colour set's background must not turn up anywhere, not even behind the text.
    EXPECT_EQ(CountColor(R, Edit->Colors()->Color()), 0);
    EXPECT_EQ(Pixel(R.right - 5, 4), Rgb(FormColor));
    EXPECT_GT(CountColor(Cells(0, 2), classlib::clBlack), 0);
    // Ink and form colour in the same cells: the letters are drawn without filling their
    // background.
    EXPECT_GT(CountColor(Cells(0, 2), FormColor), 0);
    // The focused selection is opaque.
    EXPECT_EQ(CountColor(Cells(2, 6), classlib::clHighlight), Area(Cells(2, 6)));
    // Without the focus it is gone; with HideSelection off it stays.
    ::SetFocus(Form->Handle());
    Repaint();
    EXPECT_EQ(CountColor(R, classlib::clHighlight), 0);
    // The selection still exists in the model, but its cells show the form again, pixel for pixel.
    EXPECT_EQ(CountColor(Cells(2, 6), FormColor), Area(Cells(2, 6)));
    Edit->SetHideSelection(false);
    Repaint();
    EXPECT_EQ(CountColor(Cells(2, 6), classlib::clHighlight), Area(Cells(2, 6)));
}

TEST_F(XPEditPaint, ASelectionBeyondTheViewIsHighlightedToTheEdge) {
    Edit->SetTransparent(false);
    Edit->SetWidth(80);
    Edit->SetFocus();
    const std::string Text = "abcdefghijklmnopqrstuvwxyz0123456789";
    const RECT R = Client();
    const TColor Back = 0x00C0FFFF;  // not the white of selected text
    Edit->Colors()->SetColor(Back);
    // From before the first visible character to the caret at the right edge.
    Prepare(Text, 2, 20);
    // Makes sure that the selection really starts to the left of the view.
    ASSERT_GT(Edit->FirstVisible(), 2);
    Repaint();
    // Runs from the left edge of the text to the caret, which here is the end of the selection.
    // All of it is selected, so no background colour may be left.
    const RECT Selected = Line(3, CharX(20));
    EXPECT_EQ(CountColor(Selected, Back), 0);
    // The letters take some of the pixels, so the highlight is expected to fill more than half,
    // not all.
    EXPECT_GT(CountColor(Selected, classlib::clHighlight), Area(Selected) / 2);
    // From inside the view past its last character.
    Prepare(Text, 5, int(Text.size()));
    // Prepare left the caret at 36 with the view scrolled to it. Going back to 0 puts the start of
    // the selection inside the view and its end outside.
    Edit->SetFirstVisible(0);
    ASSERT_LT(Edit->FirstVisible() + Edit->VisibleChars(), int(Text.size()));
    Repaint();
    // The text area ends 3 pixels before the right edge. The highlight has to reach that far,
    // since the selection continues beyond it.
    const RECT ToTheEdge = Line(CharX(5), R.right - 3);
    EXPECT_EQ(CountColor(ToTheEdge, Back), 0);
    EXPECT_GT(CountColor(ToTheEdge, classlib::clHighlight), Area(ToTheEdge) / 2);
    EXPECT_GT(CountColor(Line(3, CharX(5)), Back), 0);
    // The highlight must not spread to the characters before the selection.
    EXPECT_EQ(CountColor(Line(3, CharX(5)), classlib::clHighlight), 0);
}

TEST_F(XPEditPaint, AnEmptyOpaqueEditPaintsItsLineAndPutsTheCaretAt3And3) {
    Edit->SetTransparent(false);
    Edit->SetFocus();
    Repaint();
    POINT P;
    GetCaretPos(&P);
    EXPECT_EQ(P.x, 3);
    EXPECT_EQ(P.y, 3);
    RECT Inside = Client();
    // Takes off the two frame layers. The margin stays in, as it has the background colour too.
    InflateRect(&Inside, -2, -2);
    EXPECT_EQ(CountColor(Inside, Edit->Colors()->Color()), Area(Inside));
}

TEST_F(XPEditPaint, AnOpaqueEditPaintsEveryPixelItself) {
    Edit->SetTransparent(false);
    Edit->SetWidth(90);
    struct Case {
        const char* What;
        const char* Text;
        int SelFrom, Caret;
        bool Focused;
    };
    const Case Cases[] = {
        {"empty", "", 0, 0, false},
        {"short", "abc", 3, 3, false},
        {"scrolled, with a selection", "a longer text that does not fit in the edit", 10, 30, true},
        {"selection not shown", "a longer text that does not fit in the edit", 10, 30, false},
    };
    for (const Case& C : Cases) {
        Prepare(C.Text, C.SelFrom, C.Caret);
        if (C.Focused)
            Edit->SetFocus();
        else
            ::SetFocus(Form->Handle());
        // Finishes the repaints caused by the new text and focus. The marker is then put on a
        // settled window and only the paint below can remove it.
        Pump();
        Fill(Window(), Client(), Magenta);
        PaintEdit();
        EXPECT_EQ(CountColor(Client(), Magenta), 0) << C.What;
    }
    // The background message erases nothing (read without a repaint).
    Fill(Window(), Client(), Magenta);
    // A caret drawn between filling and reading would change some of the pixels counted below.
    HideCaret(Window());
    HDC Dc = GetDC(Window());
    // A result of 1 tells Windows that the background is dealt with. The edit claims this without
    // drawing, since its paint covers every pixel.
    EXPECT_EQ(Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Dc)), 1);
    const RECT R = Client();
    int Kept = 0;
    for (int Y = 0; Y < R.bottom; ++Y)
        for (int X = 0; X < R.right; ++X) Kept += GetPixel(Dc, X, Y) == Rgb(Magenta);
    ReleaseDC(Window(), Dc);
    // Balances the HideCaret above. Hiding adds up, so without this the caret would stay hidden.
    ShowCaret(Window());
    EXPECT_EQ(Kept, Area(R));
}

TEST_F(XPEditPaint, ATinyClientAreaGetsOnlyItsFrames) {
    struct Case {
        int W, H;
        bool DrawsText;
    };
    // Three pixels on each side belong to the frames and the margin. A width or height of 6 leaves
    // 0 for the text and nothing is drawn, while 7 leaves a single pixel and the text is drawn.
    const Case Cases[] = {{6, 21, false}, {121, 6, false}, {4, 4, false}, {7, 21, true}, {121, 7, true}};
    Edit->SetTransparent(false);
    // With AutoSize on, the height could follow the font instead of the heights in the table.
    Edit->SetAutoSize(false);
    Edit->SetText("text");
    for (const Case& C : Cases) {
        Edit->SetBounds(10, 10, C.W, C.H);
        Pump();
        PaintEdit();
        EXPECT_EQ(Fake.ExtTextOutCalls > 0, C.DrawsText) << C.W << "x" << C.H;
        EXPECT_EQ(Pixel(0, 0), Rgb(Edit->Colors()->FrameColor())) << C.W << "x" << C.H;
        // The inner frame is painted even at 4 by 4, where the frames take up the whole area.
        EXPECT_EQ(Pixel(1, 1), Rgb(Edit->Colors()->Color())) << C.W << "x" << C.H;
    }
}

TEST_F(XPEditPaint, APaintDrawsAtMostFourRunsAndMeasuresNoRun) {
    struct Case {
        const char* What;
        int SelFrom, Caret;
        bool Focused;
    };
    const Case Cases[] = {
        {"no selection", 5, 5, true},
        {"selection inside the view", 300, 304, true},
        {"selection from before the view", 0, 304, true},
        {"selection not shown", 300, 304, false},
    };
    std::string Text;
    // Far more text than the view can show, so that work growing with the length of the text would
    // be noticed.
    for (int I = 0; I < 2000; ++I) Text += char('a' + I % 26);
    for (bool Transparent : {false, true}) {
        Edit->SetTransparent(Transparent);
        for (const Case& C : Cases) {
            Prepare(Text, C.SelFrom, C.Caret);
            if (C.Focused) Edit->SetFocus();
            Pump();
            PaintEdit();
            EXPECT_GE(Fake.ExtTextOutCalls, 1) << C.What;
            EXPECT_LE(Fake.ExtTextOutCalls, 4) << C.What;
            // Measuring belongs to changes of the text, the view or the font. A paint has to
            // manage with the positions already known.
            EXPECT_EQ(Fake.TextExtentCalls, 0) << C.What;
        }
    }
}

// ---------------------------------------------------------------- the colour set

TEST_F(XPEditPaint, ColorsAssignCopiesThroughTheSettersInOrder) {
    auto* E = new TRecordingEdit(Form);
    // Switched on so that the assignment can be seen to switch it off.
    E->SetParentColor(true);
    auto* S = new TCustomXPEdit(Form);
    // Four different values, so that a colour copied to the wrong place would show.
    S->Colors()->SetColor(0x000001);
    S->Colors()->SetFrameColor(0x000002);
    S->Colors()->SetDisabledDarkColor(0x000003);
    S->Colors()->SetDisabledLightColor(0x000004);
    const TXPEditColors& Old = *E->Colors();
    // Copied by value, because Old refers to the live set and changes during the assignment.
    const TColor F0 = Old.FrameColor(), D0 = Old.DisabledDarkColor(), L0 = Old.DisabledLightColor();
    // Drops what was recorded while the edit was being built and set up.
    E->Seen.clear();
    E->Colors()->Assign(S->Colors());
    // Each setter repaints the owner before the next value is copied.
    const std::vector<std::array<TColor, 4>> Want = {
        {0x000001, F0, D0, L0},
        {0x000001, 0x000002, D0, L0},
        {0x000001, 0x000002, 0x000003, L0},
        {0x000001, 0x000002, 0x000003, 0x000004},
    };
    EXPECT_EQ(E->Seen, Want);
    // Assigning the set's Color also reaches the edit's own Color and ends its following of the
    // parent.
    EXPECT_EQ(E->Color(), 0x000001u);
    EXPECT_FALSE(E->ParentColor());
    // The same values again change nothing and repaint nothing.
    E->Seen.clear();
    E->Colors()->Assign(S->Colors());
    // Setters given the value they already hold return without a repaint.
    EXPECT_TRUE(E->Seen.empty());
}

TEST_F(XPEditPaint, ColorsArePublishedWithTheirInitialValuesAsDefaults) {
    struct Case {
        const char* Name;
        TColor Default;
    };
    // Color starts as the system's window colour, whose high bit marks it as an index into the
    // system colours. The comparisons below widen it without a sign, to 2147483653, so a default
    // stored as a negative number would fail.
    const Case Cases[] = {
        {"Color", 0x80000005},
        {"FrameColor", 0x00B99D7F},
        {"DisabledDarkColor", 0x0099A8AC},
        {"DisabledLightColor", 0x00D8E9EC},
    };
    TXPEditColors* Colors = Edit->Colors();
    const classlib::TPropInfo* Published = TXPEditColors::ClassRecord.Published;
    for (std::size_t I = 0; I < std::size(Cases); ++I) {
        const Case& C = Cases[I];
        // Checks the position in the published table, which a lookup by name would not show.
        ASSERT_STREQ(Published[I].Name, C.Name) << "published in this order";
        const classlib::TPropInfo* P = classlib::GetPropInfo(Colors, C.Name);
        ASSERT_NE(P, nullptr) << C.Name;
        EXPECT_TRUE(P->HasDefault) << C.Name;
        EXPECT_EQ(P->Default, static_cast<std::int64_t>(C.Default)) << C.Name;
        EXPECT_EQ(classlib::GetOrdProp(Colors, P), static_cast<std::int64_t>(C.Default)) << C.Name;
        // A property counts as stored only while it differs from its default, so an untouched
        // colour set has nothing to write out.
        EXPECT_FALSE(classlib::IsStoredProp(Colors, P)) << C.Name << " holds its default";
        classlib::SetOrdProp(Colors, P, 0x00123456);
        EXPECT_TRUE(classlib::IsStoredProp(Colors, P)) << C.Name;
        // Being stored depends on the present value alone. Going back to the default ends it,
        // whatever was set in between.
        classlib::SetOrdProp(Colors, P, C.Default);
        EXPECT_FALSE(classlib::IsStoredProp(Colors, P)) << C.Name;
    }
}

TEST_F(XPEditPaint, ColorsAssignFromAnotherClassRaisesTheConversionError) {
    const TColor Before = Edit->Colors()->FrameColor();
    try {
        // A font is no colour set, so the assignment has to raise the error handled below.
        Edit->Colors()->Assign(Edit->Font());
        ADD_FAILURE() << "no exception";
    } catch (const classlib::EConvertError& E) {
        // The message names the class of the source first and that of the target second.
        EXPECT_STREQ(E.what(), "Cannot assign a TFont to a TXPEditColors");
    }
    EXPECT_THROW(Edit->Colors()->Assign(nullptr), classlib::EConvertError);
    // Neither failed assignment has touched the colours.
    EXPECT_EQ(Edit->Colors()->FrameColor(), Before);
}

TEST_F(XPEditPaint, ColorFollowsTheParentOnlyWhileParentColorIsSet) {
    Edit->SetParentColor(true);
    EXPECT_EQ(Edit->Colors()->Color(), FormColor);
    // The form's new colour has to arrive in the colour set without any call to the edit.
    Form->SetColor(0x00102030);
    EXPECT_EQ(Edit->Colors()->Color(), 0x00102030u);
    EXPECT_TRUE(Edit->ParentColor());
    // Setting the colour set's colour ends that.
    Edit->Colors()->SetColor(0x00445566);
    EXPECT_EQ(Edit->Color(), 0x00445566u);
    EXPECT_FALSE(Edit->ParentColor());
    // The edit no longer follows the form, so this change must not reach it.
    Form->SetColor(0x00778899);
    EXPECT_EQ(Edit->Colors()->Color(), 0x00445566u);
    // The edit's own Color is not what is painted.
    Edit->SetTransparent(false);
    // Goes to the control directly instead of through the colour set, and the colour set keeps its
    // value.
    Edit->SetColor(Magenta);
    Repaint();
    EXPECT_EQ(Pixel(1, 1), Rgb(0x00445566));
}

// ---------------------------------------------------------------- what lies beneath

TEST_F(XPEditPaint, InvalidatingATransparentEditRepaintsWhatLiesBeneath) {
    auto* Under = new classlib::TCustomControl(Form);
    Under->SetBounds(150, 0, 100, 40);  // overlaps the edit's right part
    Under->SetParent(Form);
    auto* Hidden = new classlib::TCustomControl(Form);
    // Lies within the edit's area, so only its being invisible can keep it out of the repaint.
    Hidden->SetBounds(20, 5, 30, 30);
    Hidden->SetParent(Form);
    Hidden->SetVisible(false);
    Pump();
    // The edit's area in the form's coordinates: placed at 10, 10 and 200 wide.
    const RECT EditOnForm{10, 10, 210, 10 + Edit->Height()};
    for (bool Transparent : {true, false}) {
        Edit->SetTransparent(Transparent);
        Pump();
        // Empties the update regions of the windows beneath, so that whatever is found in them
        // afterwards comes from the one call to Invalidate.
        ValidateRect(Form->Handle(), nullptr);
        ValidateRect(Under->Handle(), nullptr);
        ValidateRect(Hidden->Handle(), nullptr);
        Fill(Form->Handle(), EditOnForm, Magenta);
        Edit->Invalidate();
        RECT U{};
        // The form's background is painted under the edit at once, and the form and the
        // control beneath have the area to repaint.
        HDC Dc = GetDC(Form->Handle());
        // Read before any message is handled. The form's colour can be here only if the call
        // itself painted the background.
        const COLORREF Beneath = GetPixel(Dc, 12, 12);
        ReleaseDC(Form->Handle(), Dc);
        if (Transparent) {
            EXPECT_EQ(Beneath, Rgb(FormColor));
            ASSERT_TRUE(GetUpdateRect(Form->Handle(), &U, FALSE));
            EXPECT_TRUE(EqualRect(&U, &EditOnForm));
            ASSERT_TRUE(GetUpdateRect(Under->Handle(), &U, FALSE));
            // In coordinates of the control beneath. It starts at x 150 and the edit ends at 210,
            // so 60 columns overlap. It starts at y 0, so the edit's top is at 10.
            const RECT Overlap{0, 10, 60, 10 + Edit->Height()};
            EXPECT_TRUE(EqualRect(&U, &Overlap));
        } else {
            EXPECT_EQ(Beneath, Rgb(Magenta));
            EXPECT_FALSE(GetUpdateRect(Form->Handle(), &U, FALSE));
            EXPECT_FALSE(GetUpdateRect(Under->Handle(), &U, FALSE));
        }
        EXPECT_FALSE(GetUpdateRect(Hidden->Handle(), &U, FALSE));
        // The edit itself has to be repainted in both modes.
        EXPECT_TRUE(GetUpdateRect(Window(), &U, FALSE));
    }
}

// ---------------------------------------------------------------- the list and the hook

TEST_F(XPEditPaint, TheHookLivesWhileEditsExist) {
    // The fixture's edit is the only one so far. The counts below build on that.
    ASSERT_EQ(XPEdits2::XPEditList->Count(), 1);
    const HHOOK First = XPEdits2::XPEditHook;
    ASSERT_NE(First, nullptr);
    // Has no owner, so clearing the form removes the first edit and leaves this one alive.
    auto* Second = new TCustomXPEdit(nullptr);
    EXPECT_EQ(XPEdits2::XPEditHook, First);
    EXPECT_EQ(XPEdits2::XPEditList->Count(), 2);
    EXPECT_EQ((*XPEdits2::XPEditList)[1], Second);
    ClearForm();
    // One edit is left, and the hook has to stay for it. Removing the hook along with the edit
    // that was there when it was installed would be too early.
    EXPECT_EQ(XPEdits2::XPEditHook, First);
    delete Second;
    EXPECT_EQ(XPEdits2::XPEditList->Count(), 0);
    EXPECT_EQ(XPEdits2::XPEditHook, nullptr);
    // Windows refuses to remove a hook that is already gone, so a failing call proves that the
    // edits' code has removed it.
    EXPECT_FALSE(UnhookWindowsHookEx(First)) << "the hook was not removed";
    // Every new period gets a hook of its own.
    auto* Again = new TCustomXPEdit(nullptr);
    const HHOOK Next = XPEdits2::XPEditHook;
    EXPECT_NE(Next, nullptr);
    delete Again;
    EXPECT_EQ(XPEdits2::XPEditHook, nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(Next));
}

TEST_F(XPEditPaint, FinalizationRemovesAHookStillInstalled) {
    const HHOOK Hook = XPEdits2::XPEditHook;
    ASSERT_NE(Hook, nullptr);
    // Called while an edit still exists, so the hook has to be removed here and not by the last
    // edit going away.
    XPEdits2::FinalizeXPEdits2();
    EXPECT_EQ(XPEdits2::XPEditList, nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(Hook)) << "the hook was not removed";
    // The edit itself is left alone and can still go.
    XPEdits2::InitializeXPEdits2();
    // The new list starts empty and does not know the edit that is still on the form.
    EXPECT_EQ(XPEdits2::XPEditList->Count(), 0);
    // Destroys an edit that is missing from the list, which its destructor has to cope with.
    ClearForm();
    EXPECT_EQ(XPEdits2::XPEditHook, nullptr);
}

TEST_F(XPEditPaint, TheHookInvalidatesTransparentEditsUnderRelatedWindows) {
    auto* Sibling = new classlib::TCustomControl(Form);
    // Covers x 150 to 250 and y 20 to 60, while the edit starts at 10, 10 and is 200 wide. The two
    // therefore overlap at the edit's right end.
    Sibling->SetBounds(150, 20, 100, 40);
    Sibling->SetParent(Form);
    auto* Far = new classlib::TCustomControl(Form);
    Far->SetBounds(10, 100, 40, 20);
    Far->SetParent(Form);
    auto* Foreign = new classlib::TCustomControl(nullptr);  // another owner
    // Overlaps the edit as well, so only its different owner can keep the edit from being
    // invalidated.
    Foreign->SetBounds(50, 5, 30, 30);
    Foreign->SetParent(Form);
    TCustomXPEdit* OtherEdit = NewEdit(Form, Form, 100, 15, 50);
    Pump();
    struct Case {
        const char* What;
        HWND Target;
        UINT Msg;
        // AsksForRectangles tells how far the hook got. Unrelated windows and uninteresting
        // messages have to be turned away before any rectangle is fetched, while a related sibling
        // further off is turned away by comparing them.
        bool Invalidates, AsksForRectangles;
    };
    // The reflected messages that count are CN + 1 to CN + 499. The table tests the last number
    // inside and the two just outside, CN and CN + 500.
    const UINT CN = classlib::CN_BASE;
    const Case Cases[] = {
        {"paint of an overlapping sibling", Sibling->Handle(), WM_PAINT, true, true},
        {"size of an overlapping sibling", Sibling->Handle(), WM_SIZE, true, true},
        {"reflected notification", Sibling->Handle(), CN + WM_COMMAND, true, true},
        {"last reflected number", Sibling->Handle(), CN + 499, true, true},
        {"the base itself is outside", Sibling->Handle(), CN, false, false},
        {"past the range", Sibling->Handle(), CN + 500, false, false},
        {"a move", Sibling->Handle(), WM_MOVE, false, false},
        {"a sibling that does not overlap", Far->Handle(), WM_PAINT, false, true},
        {"a control of another owner", Foreign->Handle(), WM_PAINT, false, false},
        {"another XP edit", OtherEdit->Handle(), WM_PAINT, false, false},
        {"the owner", Form->Handle(), WM_PAINT, true, true},
    };
    for (bool Transparent : {true, false}) {
        Edit->SetTransparent(Transparent);
        OtherEdit->SetTransparent(false);
        for (const Case& C : Cases) {
            Pump();
            // Clears the edit's update region, so that a region found after the message was caused
            // by it.
            ValidateRect(Window(), nullptr);
            Fake.WindowRectCalls = 0;
            // Sent, not posted, so the message has been handled when the call returns and the
            // region can be read at once.
            SendMessageA(C.Target, C.Msg, 0, 0);
            // An opaque edit hides what is beneath it and needs no repaint, whatever the message.
            EXPECT_EQ(GetUpdateRect(Window(), nullptr, FALSE) != FALSE, Transparent && C.Invalidates)
                << C.What << (Transparent ? "" : ", opaque edit");
            if (Transparent) {
                EXPECT_EQ(Fake.WindowRectCalls > 0, C.AsksForRectangles) << C.What;
            }
        }
    }
    // Two edits without an owner are related to windows that are no class-library control.
    Edit->SetTransparent(true);
    // Without an owner, and placed so that the plain window created next overlaps it.
    TCustomXPEdit* Orphan = NewEdit(nullptr, Form, 10, 60, 100);
    HWND Plain = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 50, 40, 40, Form->Handle(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    Pump();
    ValidateRect(Window(), nullptr);
    ValidateRect(Orphan->Handle(), nullptr);
    SendMessageA(Plain, WM_PAINT, 0, 0);
    EXPECT_TRUE(GetUpdateRect(Orphan->Handle(), nullptr, FALSE));
    // The fixture's edit belongs to the form, so a window without an owner is not related to it.
    EXPECT_FALSE(GetUpdateRect(Window(), nullptr, FALSE));
    DestroyWindow(Plain);
}

// ---------------------------------------------------------------- the runs

// The runs and the tail together draw the visible text exactly as one string would: a
// character's overhang into the next run's cells survives, the right edge clips.
TEST_F(XPEditPaint, RunsTogetherInkLikeTheWholeString) {
    struct Case {
        const char* What;
        bool Transparent;
        std::string Text;
        int SelFrom, Caret;
        int FirstVisible;  // -1: where the caret put it
    };
    // Words ending in f, a letter that in italics leans out of its cell. A selection starting at 3
    // begins directly after one, at the border where overhanging ink could be cut off.
    const std::string Long = "lmf mnf nmf mnf lmf mnf nmf";
    const Case Cases[] = {
        {"no selection", false, Long, 0, 0, -1},
        {"selection after an overhanging f", false, Long, 3, 7, -1},
        {"selection from before the view", false, Long, 0, 11, 4},
        {"selection past the view", false, Long, 7, int(Long.size()), 0},
        {"transparent", true, Long, 3, 7, -1},
        {"the last character's overhang beyond its cell", false, "mnf", 0, 0, -1},
        {"the same, selected", false, "mnf", 0, 3, -1},
        {"the same, transparent", true, "mnf", 1, 1, -1},
    };
    // A large italic font makes the overhang wide enough to cover whole pixels.
    Edit->Font()->SetHeight(-20);
    Edit->Font()->SetStyle(classlib::TFontStyles{classlib::fsItalic});
    Edit->SetWidth(200);
    for (const Case& C : Cases) {
        Edit->SetTransparent(C.Transparent);
        Edit->Colors()->SetColor(0x00C0FFFF);  // neither ink colour
        Edit->SetFocus();
        const std::string& Text = C.Text;
        Prepare(Text, C.SelFrom, C.Caret);
        if (C.FirstVisible >= 0) Edit->SetFirstVisible(C.FirstVisible);
        Repaint();
        const RECT R = Client();
        // The area that text may ink, 3 pixels in from the left, the top and the right.
        const RECT Line{3, 3, R.right - 3, 3 + Edit->TextHeight()};
        // The same text in one call, black on white, into a bitmap of the client's size.
        const testsupport::WindowPixels Shown = Screen();
        HDC WindowDc = GetDC(Window());
        HDC Dc = CreateCompatibleDC(WindowDc);
        // Made compatible with the window's DC. A new memory DC holds a monochrome bitmap, and one
        // made to match that would have no colours.
        HBITMAP Bitmap = CreateCompatibleBitmap(WindowDc, R.right, R.bottom);
        ReleaseDC(Window(), WindowDc);
        HGDIOBJ OldBitmap = SelectObject(Dc, Bitmap);
        HGDIOBJ OldFont = SelectObject(Dc, Edit->Font()->Handle());
        FillRect(Dc, &R, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The same limits as in the edit. Without them the single string would go on inking where
        // the edit has to stop.
        IntersectClipRect(Dc, Line.left, Line.top, Line.right, Line.bottom);
        SetBkMode(Dc, TRANSPARENT);
        SetTextColor(Dc, RGB(0, 0, 0));
        const int First = Edit->FirstVisible();
        // Starts to the left of the area by the width of the hidden text, so that the first
        // visible character lands at 3. If 30 pixels are hidden, the string starts at -27.
        TextOutA(Dc, 3 - Width(Text.substr(0, First)), 3, Text.c_str(), int(Text.size()));
        int Differ = 0, Ink = 0;
        for (int Y = Line.top; Y < Line.bottom; ++Y)
            for (int X = Line.left; X < Line.right; ++X) {
                const bool Want = GetPixel(Dc, X, Y) == RGB(0, 0, 0);
                const COLORREF Got = Shown.At(X, Y);
                // Selected and unselected runs have different ink colours. Either counts as ink,
                // because it is the shape that is compared here.
                const bool Have = Got == RGB(0, 0, 0) || Got == Rgb(classlib::clHighlightText);
                Ink += Want;
                // Counts differences in both directions, ink that is missing as well as ink that
                // should not be there.
                Differ += Want != Have;
            }
        // The old objects go back in first, since a bitmap cannot be deleted while it is selected
        // into a DC. The font belongs to the edit and is not deleted.
        SelectObject(Dc, OldFont);
        SelectObject(Dc, OldBitmap);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
        // Two empty pictures would match as well, so there has to be some ink to compare.
        EXPECT_GT(Ink, 0) << C.What;
        EXPECT_EQ(Differ, 0) << C.What;
    }
}

// ---------------------------------------------------------------- the selected text

TEST_F(XPEditPaint, SelectedTextInksInTheSelectionTextColour) {
    const TXPEditColors& D = *Edit->Colors();
    struct Case {
        const char* What;
        bool Enabled, Focused, HideSelection;
        TColor SelInk, SelBack, Ink;
    };
    const Case Cases[] = {
        {"focused", true, true, true, classlib::clHighlightText, classlib::clHighlight, classlib::clBlack},
        {"selection kept without the focus", true, false, false, classlib::clHighlightText, classlib::clHighlight,
         classlib::clBlack},
        {"selection hidden", true, false, true, classlib::clBlack, D.Color(), classlib::clBlack},
        {"disabled, selection kept", false, false, false, D.DisabledLightColor(), D.DisabledDarkColor(),
         D.DisabledDarkColor()},
    };
    // The colour of selected text comes from the system. If it were black too, the cases could not
    // tell selected from unselected ink.
    ASSERT_NE(Rgb(classlib::clHighlightText), Rgb(classlib::clBlack));
    Edit->SetTransparent(false);
    Edit->Font()->SetHeight(-20);
    // Bold strokes are thick enough to contain pixels of the pure ink colour, which is what gets
    // counted.
    Edit->Font()->SetStyle(classlib::TFontStyles{classlib::fsBold});
    for (const Case& C : Cases) {
        // Enabled first, so that the edit can take the focus and be prepared. The state the case
        // asks for follows after that.
        Edit->SetEnabled(true);
        if (C.Focused)
            Edit->SetFocus();
        else
            ::SetFocus(Form->Handle());
        Edit->SetHideSelection(C.HideSelection);
        // Selects the four M in the middle. The H on both sides stay unselected and show the
        // normal ink for comparison.
        Prepare("HHHMMMMHHH", 3, 7);
        Edit->SetEnabled(C.Enabled);
        Repaint();
        const RECT Selected = Cells(3, 7), Before = Cells(0, 3);
        EXPECT_GT(CountColor(Selected, C.SelInk), 0) << C.What;
        EXPECT_GT(CountColor(Selected, C.SelBack), Area(Selected) / 2) << C.What;
        EXPECT_GT(CountColor(Before, C.Ink), 0) << C.What;
        // Only where the text colour differs from both selection colours does its absence mean
        // anything. In the disabled case it equals the selection's background, and in the hidden
        // case the selection's ink, so it has to be found there.
        if (C.Ink != C.SelInk && C.Ink != C.SelBack) {
            EXPECT_EQ(CountColor(Selected, C.Ink), 0) << C.What << ": the selected text in the text colour";
        }
    }
}
