// The edit's model: construction, measuring and the view, the selection setters, the
// editing operations with their limits, the clipboard and text written from outside.
#include <functional>
#include <string>
#include <vector>

#include "XPEditFixture.h"
#include "classlib/Messages.h"

using namespace xpedittest;
using classlib::TMessage;

namespace {

// An edit whose window refuses one write of its text.
class TFailingEdit : public TCustomXPEdit {
    CLASSLIB_CLASS(TFailingEdit, TCustomXPEdit)
    using TCustomXPEdit::TCustomXPEdit;
    // Arms a single refusal. The handler below clears it, so the same edit can go on to take later
    // writes.
    bool FailNextWrite = false;

private:
    // Reached through the message table for each WM_SETTEXT sent to the edit. A refused write
    // throws before the inherited handling runs, so the base class never sees that message.
    void WMSetTextFailing(TMessage& Message) {
        if (FailNextWrite) {
            // Cleared before the throw because nothing after it runs. Left set, the flag would
            // refuse the next write too.
            FailNextWrite = false;
            throw classlib::Exception("the window refuses the text");
        }
        // Dispatch starts at the base class's record, so the message gets the inherited WM_SETTEXT
        // handling instead of coming back to this handler.
        DispatchFrom(&inherited::ClassRecord, Message);
    }
};

BEGIN_MESSAGE_TABLE(TFailingEdit)
    MESSAGE_METHOD(WM_SETTEXT, WMSetTextFailing)
END_MESSAGE_TABLE(TFailingEdit)

}  // namespace

// ---------------------------------------------------------------- construction

TEST_F(XPEditTest, NewEditHasItsDefaults) {
    // The form is only the owner here. Without a parent the values below are those the constructor
    // left, before the font has set the height.
    auto* E = new TCustomXPEdit(Form);
    EXPECT_EQ(E->Width(), 121);
    EXPECT_EQ(E->Height(), 21);
    EXPECT_TRUE(E->Transparent());
    EXPECT_TRUE(E->AutoSelect());
    EXPECT_TRUE(E->AutoSize());
    EXPECT_TRUE(E->HideSelection());
    EXPECT_FALSE(E->ReadOnly());
    EXPECT_FALSE(E->OEMConvert());
    EXPECT_EQ(E->MaxLength(), 0);
    EXPECT_EQ(E->PasswordChar(), '\0');
    EXPECT_EQ(E->CharCase(), XPEdits2::ecNormal);
    EXPECT_FALSE(E->ParentFont());
    EXPECT_FALSE(E->ParentColor());
    EXPECT_EQ(E->Font()->Color(), classlib::clHotLight);
    EXPECT_TRUE(E->TabStop());
    EXPECT_EQ(E->Cursor(), classlib::crDefault);
    EXPECT_TRUE(E->ControlStyle().Contains(classlib::csClickEvents));
    EXPECT_TRUE(E->ControlStyle().Contains(classlib::csDoubleClicks));
    EXPECT_FALSE(E->ControlStyle().Contains(classlib::csOpaque));
    EXPECT_EQ(E->Text(), "");
    EXPECT_EQ(E->CaretPos(), 0);
    EXPECT_EQ(E->Colors()->Color(), classlib::clWindow);
    EXPECT_EQ(E->Colors()->FrameColor(), 0x00B99D7Fu);
    EXPECT_EQ(E->Colors()->DisabledDarkColor(), 0x0099A8ACu);
    EXPECT_EQ(E->Colors()->DisabledLightColor(), 0x00D8E9ECu);
    // The window comes with the transparent style and a height that fits the font.
    E->SetParent(Form);
    EXPECT_TRUE(GetWindowLongA(E->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    // The line of text starts 3 pixels below the top, as the caret tests expect, and 3 more pixels
    // stay free under it. A text height of 13 would give 19.
    EXPECT_EQ(E->Height(), E->TextHeight() + 6);
    EXPECT_GT(E->TextHeight(), 0);
}

TEST_F(XPEditTest, TransparentChangeRecreatesTheWindowKeepingCaretAndView) {
    // At 60 pixels the 43 characters do not fit, so setting the text scrolls the view and moving
    // the caret to 10 still leaves it scrolled.
    Edit->SetWidth(60);
    Edit->SetText("the quick brown fox jumps over the lazy dog");
    Edit->SetSelStart(10);
    const int First = Edit->FirstVisible(), Caret = Edit->CaretPos();
    // A view starting at 0 would prove nothing, since a fresh window that lost the old view could
    // start there as well.
    ASSERT_GT(First, 0);
    const HWND Old = Window();
    Edit->SetTransparent(false);
    // A different handle shows that the window was made anew, so the view, caret and text compared
    // below had to be carried over from the old one.
    EXPECT_NE(Window(), Old);
    EXPECT_FALSE(GetWindowLongA(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(Edit->FirstVisible(), First);
    EXPECT_EQ(Edit->CaretPos(), Caret);
    EXPECT_EQ(Edit->Text(), "the quick brown fox jumps over the lazy dog");
    // The same value again changes nothing.
    const HWND Opaque = Window();
    Edit->SetTransparent(false);
    EXPECT_EQ(Window(), Opaque);
    Edit->SetTransparent(true);
    EXPECT_TRUE(GetWindowLongA(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

// ---------------------------------------------------------------- measuring and the view

TEST_F(XPEditTest, VisibleCountsFollowTheMeasuredWidths) {
    Edit->SetWidth(90);
    const std::string Text = "Measured widths: WWW iii mmm lll 0123456789 the end";
    Edit->SetText(Text);
    // The expected counts come from measuring growing pieces of the text with the fixture's Width,
    // not from the edit's own counting methods.
    const int Area = AreaWidth();
    // Glyph widths vary between these starts: 17 is the first of the wide WWW, and 30 lies within
    // the narrow lll. A count based on an average width would miss at one of them.
    for (int Start : {0, 3, 17, 30}) {
        Edit->SetFirstVisible(Start);
        // Grows the piece from Start one character at a time until the next one would no longer
        // fit or the text ends. A piece exactly as wide as the area still fits.
        int Fully = 0;
        while (Start + Fully < int(Text.size()) && Width(Text.substr(Start, Fully + 1)) <= Area) ++Fully;
        // Partly visible: the character that crosses the right edge counts too.
        const int Partly = std::min<int>(Fully + 1, int(Text.size()) - Start);
        EXPECT_EQ(Edit->FullyVisibleChars(), Fully) << "from " << Start;
        EXPECT_EQ(Edit->VisibleChars(), Partly) << "from " << Start;
    }
    // Works backwards from Index to the smallest start from which the characters before Index
    // still fit. The character at Index is not part of the width, and Index 0 gives 0.
    for (int Index : {0, 5, 20, int(Text.size())}) {
        int I = Index;
        while (I > 0 && Width(Text.substr(I - 1, Index - I + 1)) <= Area) --I;
        EXPECT_EQ(Edit->ScrollStartFor(Index), I) << "for " << Index;
    }
}

// Text is measured in runs of 32 characters. 100 characters take 32 + 32 + 32 + 4, so four calls,
// while 64 take exactly two with no empty third. In a 60 pixel view the first run already reaches
// the edge, so the 2000 characters cost one call.
TEST_F(XPEditTest, MeasuringTakesOneCallPer32Characters) {
    struct Case {
        int EditWidth, Length;
        const char* What;
        std::function<int(TCustomXPEdit*, int)> Measure;
        int Calls;   // expected calls of GetTextExtentExPointA
        int Result;  // -1: not checked
    };
    // The two forward counts start at character 0 and ignore the length. The backward search needs
    // it, as the index it starts from.
    auto Visible = [](TCustomXPEdit* E, int) { return E->CountVisibleChars(0); };
    auto Fully = [](TCustomXPEdit* E, int) { return E->CountFullyVisibleChars(0); };
    auto Back = [](TCustomXPEdit* E, int Length) { return E->ScrollStartFor(Length); };
    const Case Cases[] = {
        {800, 100, "all of 100 fit, visible", Visible, 4, 100},
        {800, 100, "all of 100 fit, fully visible", Fully, 4, 100},
        {800, 64, "exactly two runs", Visible, 2, 64},
        {800, 100, "100 back from the end", Back, 4, 0},
        // A short view of a long text measures only what it needs.
        {60, 2000, "narrow view, visible", Visible, 1, -1},
        {60, 2000, "narrow view, fully visible", Fully, 1, -1},
        {60, 2000, "narrow view, back from the end", Back, 1, -1},
    };
    // Makes the form wider than the widest edit of the cases, which is 800 pixels.
    Form->SetWidth(840);
    for (const Case& C : Cases) {
        Edit->SetWidth(C.EditWidth);
        std::string Text;
        for (int I = 0; I < C.Length; ++I) Text += char('a' + I % 7);
        Edit->SetText(Text);
        // Reset only after the width and the text are set, so that measuring done for those does
        // not count towards the case.
        Fake.TextExtentCalls = 0;
        const int Result = C.Measure(Edit, C.Length);
        EXPECT_EQ(Fake.TextExtentCalls, C.Calls) << C.What;
        if (C.Result >= 0) {
            EXPECT_EQ(Result, C.Result) << C.What;
        }
    }
}

// Typing has to scroll the view by just enough: the text from the first visible character to the
// caret fits, and starting one character earlier would make it too wide. This is checked after
// every character, as a wrong step could be hidden by the next one.
TEST_F(XPEditTest, TypingIntoANarrowEditKeepsTheCaretAtTheRightEdge) {
    Edit->SetWidth(70);
    Edit->SetFocus();
    const std::string Typed = "typing on and on past the right edge";
    const int Area = AreaWidth();
    for (std::size_t N = 1; N <= Typed.size(); ++N) {
        Char(Typed[N - 1]);
        const std::string T = Edit->DisplayText();
        const int First = Edit->FirstVisible(), Caret = Edit->CaretPos();
        // An assertion, because the substrings below are cut with Caret and First and mean nothing
        // if the caret is elsewhere.
        ASSERT_EQ(Caret, int(N));
        // The text before the caret ends at the right edge: it fits, one more does not.
        EXPECT_LE(Width(T.substr(First, Caret - First)), Area) << N;
        // While the view still starts at 0 there is no earlier character to try, and substr would
        // be given a negative start.
        if (First > 0) {
            EXPECT_GT(Width(T.substr(First - 1, Caret - First + 1)), Area) << N;
        }
        POINT P;
        // Reads the system caret, in client coordinates. It has to stand where the model says the
        // caret is, not merely have the right index.
        GetCaretPos(&P);
        EXPECT_EQ(P.x, CharX(Caret)) << N;
        EXPECT_EQ(P.y, 3);
    }
    // Shows that the text did outgrow the view, so that the check for the character before it
    // really ran.
    EXPECT_GT(Edit->FirstVisible(), 0);
}

TEST_F(XPEditTest, CaretMovesInsideTheFullyVisibleRangeKeepTheView) {
    Edit->SetWidth(70);
    Edit->SetText("abcdefghijklmnopqrstuvwxyz");
    // Setting the text put the caret behind the last character, at 26, and scrolled the view to
    // show it.
    const int First = Edit->FirstVisible();
    ASSERT_GT(First, 0);
    Key(VK_LEFT);
    Key(VK_LEFT);
    // The caret went from 26 to 24 and is still inside the view, so there was no reason to scroll.
    EXPECT_EQ(Edit->FirstVisible(), First);
    // Leaving the view on the left makes the caret's character the first visible one.
    Edit->SetSelStart(First - 3);
    // Scrolling goes no further than needed. The caret stands at the left edge, with no text
    // before it shown.
    EXPECT_EQ(Edit->FirstVisible(), First - 3);
    Key(VK_HOME);
    EXPECT_EQ(Edit->FirstVisible(), 0);
}

TEST_F(XPEditTest, BackspaceAtTheLeftEdgeOfTheViewBringsTheTextBack) {
    Edit->SetWidth(70);
    Edit->SetText("abcdefghijklmnopqrstuvwxyz");
    Edit->SetSelStart(12);
    // Set after the caret, since moving the caret may scroll the view itself. Now the caret stands
    // at the left edge with nothing visible before it.
    Edit->SetFirstVisible(12);
    ASSERT_EQ(Edit->CaretPos(), Edit->FirstVisible());
    Char('\b');
    // The character before caret position 12 is the one at index 11, the l.
    EXPECT_EQ(Edit->Text(), "abcdefghijkmnopqrstuvwxyz");
    EXPECT_EQ(Edit->CaretPos(), 11);
    // Starts at the new caret position and goes back while the text before it fits, measured in
    // the text as it is after the deletion.
    int I = 11;
    while (I > 0 && Width(Edit->DisplayText().substr(I - 1, 11 - I + 1)) <= AreaWidth()) --I;
    EXPECT_EQ(Edit->FirstVisible(), I);
    // If the view had merely followed the caret to 11, the user would see nothing of the text
    // before it.
    EXPECT_LT(Edit->FirstVisible(), 11);
}

// When everything from the caret on disappears, a view that still started at the caret would be
// blank although 12 characters remain. Each case removes the selection in a different way and has
// to end with the same view.
TEST_F(XPEditTest, EmptyingTheViewAtTheCaretBringsTheTextBeforeItBack) {
    struct Case {
        const char* What;
        int MaxLength;
        std::function<void(XPEditTest*)> Press;
    };
    const Case Cases[] = {
        {"Delete of the selection", 0, [](XPEditTest* T) { T->Key(VK_DELETE); }},
        {"Ctrl+X", 0, [](XPEditTest* T) { T->Char(24, Ctrl); }},
        {"pasting an empty clipboard", 0, [](XPEditTest* T) {
             EmptyTheClipboard();
             T->Char(22, Ctrl);
         }},
        {"typing cut to nothing by MaxLength", 12, [](XPEditTest* T) { T->Char('x'); }},
    };
    Edit->SetWidth(70);
    const std::string Text = "abcdefghijklmnopqrstuvwxyz";
    for (const Case& C : Cases) {
        // Lifts the limit left by an earlier case. 0 means no limit.
        Edit->SetMaxLength(0);
        // The view starts at the caret, and the selection runs from there to the end.
        Prepare(Text, int(Text.size()), 12);
        ASSERT_EQ(Edit->FirstVisible(), 12) << C.What;
        // Set only after the text is in place. With a limit of 12, removing the selection leaves
        // 12 characters, so the typed x has no room and the result is the same as a plain
        // deletion.
        Edit->SetMaxLength(C.MaxLength);
        C.Press(this);
        // The values of a State are the text, the caret, the start of the selection and its
        // length.
        EXPECT_EQ(Now(), (State{Text.substr(0, 12), 12, 12, 0})) << C.What;
        int I = 12;
        while (I > 0 && Width(Text.substr(I - 1, 12 - I + 1)) <= AreaWidth()) --I;
        EXPECT_EQ(Edit->FirstVisible(), I) << C.What;
        EXPECT_LT(Edit->FirstVisible(), 12) << C.What;
    }
}

// The view is recounted in the new font and follows the caret as after a move, wherever
// the caret stood; End, Home and the arrows then move from there as after any change.
TEST_F(XPEditTest, AFontChangeRecountsTheViewAroundTheCaret) {
    const std::string Text = "abcdefghijklmnopqrstuvwxyz";
    // End is 26 and Middle 13, so the case Middle + 7 has its caret at 20.
    const int End = int(Text.size()), Middle = End / 2;
    struct Case {
        int FromHeight, ToHeight, Caret;
        bool PastTheEdge;  // the new font puts the caret beyond the fully visible characters
    };
    const Case Cases[] = {
        {-11, -24, 0, false},     {-11, -24, Middle, false}, {-11, -24, Middle + 7, true},
        {-11, -24, End, true},    {-24, -11, 0, false},      {-24, -11, Middle, false},
        {-24, -11, End, false},
    };
    // The system caret's position is checked below, and the edit needs the focus to have that
    // caret.
    Edit->SetFocus();
    ASSERT_TRUE(Edit->Focused());
    for (const Case& C : Cases) {
        const std::string What =
            std::to_string(C.FromHeight) + " to " + std::to_string(C.ToHeight) + ", caret " + std::to_string(C.Caret);
        Edit->Font()->SetHeight(C.FromHeight);
        Prepare(Text, C.Caret, C.Caret);
        // The view as the old font left it. The expected view is worked out from this start,
        // because a font change scrolls only if the caret no longer fits.
        const int FirstBefore = Edit->FirstVisible();
        Edit->Font()->SetHeight(C.ToHeight);
        // Checks the case itself: with the new font already set, the caret has to lie beyond the
        // characters that fit exactly when the table says so. Otherwise a different font on the
        // machine could turn one kind of case into the other unnoticed.
        ASSERT_EQ(C.Caret > FirstBefore + FitsFrom(Text, FirstBefore), C.PastTheEdge) << What;

        // The view as a caret move to Caret from First leaves it, counted in the new font,
        // with the system caret where the text before it ends.
        const auto ExpectView = [&](int Caret, int First, const std::string& After) {
            EXPECT_EQ(Edit->CaretPos(), Caret) << What << After;
            // First is where the view stood before the change or the key. The same caret can give
            // different views depending on where the view came from.
            EXPECT_EQ(Edit->FirstVisible(), ViewFollowingCaret(Text, First, Caret)) << What << After;
            const int Now = Edit->FirstVisible(), Fully = FitsFrom(Text, Now);
            EXPECT_EQ(Edit->FullyVisibleChars(), Fully) << What << After;
            EXPECT_EQ(Edit->VisibleChars(), std::min(Fully + 1, End - Now)) << What << After;
            EXPECT_LE(Now, Caret) << What << After;
            EXPECT_LE(Width(Text.substr(Now, Caret - Now)), AreaWidth()) << What << After;
            POINT P;
            GetCaretPos(&P);
            EXPECT_EQ(P.x, CharX(Caret)) << What << After;
        };
        ExpectView(C.Caret, FirstBefore, "");
        // The keys build on one another: End goes to 26, Left to 25, Home to 0 and Right to 1.
        // Together they scroll the view at both ends.
        const struct {
            WORD Key;
            int Caret;
        } Moves[] = {{VK_END, End}, {VK_LEFT, End - 1}, {VK_HOME, 0}, {VK_RIGHT, 1}};
        for (const auto& M : Moves) {
            // Has to be read before the key is pressed, as the starting point for the expected
            // view.
            const int First = Edit->FirstVisible();
            Key(M.Key);
            ExpectView(M.Caret, First, ", after key " + std::to_string(M.Key));
        }
    }
}

TEST_F(XPEditTest, WithoutAWindowTheViewIsOnlyStored) {
    // It has an owner but no parent, so there is nothing to create a window in.
    auto* E = new TCustomXPEdit(Form);
    E->SetText("some text without a window");
    E->SetFirstVisible(4);
    E->SetSelStart(9);
    EXPECT_EQ(E->FirstVisible(), 4);
    EXPECT_EQ(E->CaretPos(), 9);
    // Nothing can be counted without a window, so the count is 0 while the first visible character
    // and the caret are kept as set.
    EXPECT_EQ(E->VisibleChars(), 0);
    EXPECT_FALSE(E->HandleAllocated());
    // Operations that measure leave a control without a window as it is.
    auto* Loose = new TCustomXPEdit(nullptr);
    Loose->SetText("a");
    // The first visible index equals the length of the text, so the view is empty. With a window,
    // an edit at that point would measure to bring the text back.
    Loose->SetFirstVisible(1);
    EXPECT_NO_THROW(Loose->DeleteForward(1));
    EXPECT_NO_THROW(Loose->SetSelText(""));
    // Measuring must not create a window on the way: with neither parent nor owner there is
    // nowhere to put it.
    EXPECT_FALSE(Loose->HandleAllocated());
    // Created without an owner, so the test has to delete it.
    delete Loose;
    // The new window takes the caret and measures the view around it.
    E->SetParent(Form);
    E->HandleNeeded();
    EXPECT_EQ(E->CaretPos(), 9);
    EXPECT_LE(E->FirstVisible(), 9);
    // Together with the line before, this is the rule for the view: the caret lies between the
    // first visible character and the end of the fully visible ones, both included.
    EXPECT_LE(9, E->FirstVisible() + E->FullyVisibleChars());
    EXPECT_GT(E->VisibleChars(), 0);
}

// ---------------------------------------------------------------- selection

TEST_F(XPEditTest, SelectionSettersClampAndKeepTheCaret) {
    struct Case {
        const char* What;
        std::function<void(TCustomXPEdit*)> Act;
        State Want;
    };
    const Case Cases[] = {
        {"start beyond the text", [](TCustomXPEdit* E) { E->SetSelStart(99); }, {"abcdef", 6, 6, 0}},
        {"negative start", [](TCustomXPEdit* E) { E->SetSelStart(-4); }, {"abcdef", 0, 0, 0}},
        {"length past the end", [](TCustomXPEdit* E) {
             E->SetSelStart(2);
             E->SetSelLength(50);
         }, {"abcdef", 2, 2, 4}},
        {"negative length", [](TCustomXPEdit* E) {
             E->SetSelStart(2);
             E->SetSelLength(3);
             E->SetSelLength(-1);
         }, {"abcdef", 2, 2, 0}},
        {"select all puts the caret at the end", [](TCustomXPEdit* E) {
             E->SetSelStart(3);
             E->SelectAll();
         }, {"abcdef", 6, 0, 6}},
        {"the same start keeps a selection", [](TCustomXPEdit* E) {
             E->SetSelStart(1);
             E->SetSelLength(3);
             E->SetSelStart(1);
         }, {"abcdef", 1, 1, 3}},
    };
    for (const Case& C : Cases) {
        // Each case starts with the caret at the end and nothing selected, so the results do not
        // depend on the order of the table.
        Prepare("abcdef", 6, 6);
        C.Act(Edit);
        EXPECT_EQ(Now(), C.Want) << C.What;
        EXPECT_EQ(Edit->GetSelText(), Edit->Text().substr(C.Want.SelStart, C.Want.SelLength)) << C.What;
    }
}

// ---------------------------------------------------------------- editing

TEST_F(XPEditTest, MaxLengthCutsTypingAndChangeStillFires) {
    Edit->SetMaxLength(5);
    Prepare("abcd", 4, 4);
    Char('x');
    EXPECT_EQ(Edit->Text(), "abcdx");
    // Prepare leaves the count at 0, so this is the typed character alone.
    EXPECT_EQ(Changes, 1);
    Char('y');
    EXPECT_EQ(Edit->Text(), "abcdx");
    EXPECT_EQ(Edit->CaretPos(), 5);
    // The y was cut away and the text is as before, yet the change still counts. Only the text
    // shows whether anything was inserted.
    EXPECT_EQ(Changes, 2);
}

TEST_F(XPEditTest, PasteIsCutToMaxLengthAndConvertedByCharCase) {
    struct Case {
        const char* Text;
        // SelFrom is the fixed end of the selection and Caret the moving one. Equal values mean no
        // selection.
        int SelFrom, Caret, MaxLength;
        XPEdits2::TEditCharCase CharCase;
        const char* Clip;
        State Want;
    };
    // Selecting 2 to 4 of abcdef leaves 4 characters, so a limit of 6 has room for XY but not Z.
    // With nothing selected there is no room at all, and a text already longer than its limit is
    // left alone, not shortened.
    const Case Cases[] = {
        {"", 0, 0, 8, XPEdits2::ecUpperCase, "Hello World", {"HELLO WO", 8, 8, 0}},
        {"", 0, 0, 0, XPEdits2::ecLowerCase, "Hello World", {"hello world", 11, 11, 0}},
        {"", 0, 0, 0, XPEdits2::ecUpperCase, "\xE4\xF6x\xFF", {"\xE4\xF6X\xFF", 4, 4, 0}},
        // The selection goes first, so its room counts.
        {"abcdef", 2, 4, 6, XPEdits2::ecNormal, "XYZ", {"abXYef", 4, 4, 0}},
        {"abcdef", 0, 0, 6, XPEdits2::ecNormal, "XYZ", {"abcdef", 0, 0, 0}},
        {"abcdef", 0, 0, 3, XPEdits2::ecNormal, "XYZ", {"abcdef", 0, 0, 0}},
        // Inserted unfiltered, line breaks and all.
        {"ab", 1, 1, 0, XPEdits2::ecNormal, "1\r\n2\t", {"a1\r\n2\tb", 6, 6, 0}},
    };
    for (const Case& C : Cases) {
        // Limit and case conversion are switched off while the text is prepared and set again
        // afterwards, so they can act only on the paste.
        Edit->SetMaxLength(0);
        Edit->SetCharCase(XPEdits2::ecNormal);
        Prepare(C.Text, C.SelFrom, C.Caret);
        Edit->SetMaxLength(C.MaxLength);
        Edit->SetCharCase(C.CharCase);
        SetClipboard(C.Clip);
        Char(22);  // Ctrl+V
        EXPECT_EQ(Now(), C.Want) << C.Clip << " into '" << C.Text << "'";
        // Even a paste with no room for a single character counts as one change.
        EXPECT_EQ(Changes, 1) << C.Clip << " into '" << C.Text << "'";
    }
}

TEST_F(XPEditTest, TextWrittenFromOutsideIsNeitherCutNorConverted) {
    Edit->SetMaxLength(3);
    Edit->SetCharCase(XPEdits2::ecUpperCase);
    // All 16 characters stay in spite of the limit of 3, and they stay in lower case. Both
    // settings apply to what the user enters.
    Edit->SetText("longer and lower");
    EXPECT_EQ(Edit->Text(), "longer and lower");
}

// Cutting in a read-only edit turns into copying: the clipboard gets the selection and the text
// stays. The other editing keys leave both text and clipboard alone.
TEST_F(XPEditTest, ReadOnlyEditsNothingButCopies) {
    struct Case {
        const char* What;
        std::function<void(XPEditTest*)> Press;
        const char* Clipboard;  // afterwards
    };
    const Case Cases[] = {
        {"typing", [](XPEditTest* T) { T->Char('z'); }, "clip"},
        {"Backspace", [](XPEditTest* T) { T->Char('\b'); }, "clip"},
        {"Delete", [](XPEditTest* T) { T->Key(VK_DELETE); }, "clip"},
        {"Ctrl+V", [](XPEditTest* T) { T->Char(22, Ctrl); }, "clip"},
        {"Shift+Insert", [](XPEditTest* T) { T->Key(VK_INSERT, Shift); }, "clip"},
        {"Ctrl+X copies", [](XPEditTest* T) { T->Char(24, Ctrl); }, "bcd"},
        {"Shift+Delete copies", [](XPEditTest* T) { T->Key(VK_DELETE, Shift); }, "bcd"},
        {"Ctrl+C copies", [](XPEditTest* T) { T->Char(3, Ctrl); }, "bcd"},
        {"Ctrl+Insert copies", [](XPEditTest* T) { T->Key(VK_INSERT, Ctrl); }, "bcd"},
    };
    // Set once for all cases. Prepare can still write its text, since read-only holds back the
    // user's editing only.
    Edit->SetReadOnly(true);
    for (const Case& C : Cases) {
        Prepare("abcdef", 1, 4);
        // A known content, so that a key that must not copy is seen to leave it and a copying key
        // to replace it.
        SetClipboard("clip");
        const State Before = Now();
        C.Press(this);
        EXPECT_EQ(Now(), Before) << C.What;
        EXPECT_EQ(Changes, 0) << C.What;
        EXPECT_EQ(ClipboardText(), C.Clipboard) << C.What;
    }
    // Moving and selecting still work.
    Key(VK_HOME);
    // Extends the selection from the start, where Home has put the caret, to the end.
    Key(VK_END, Shift);
    EXPECT_EQ(Now(), (State{"abcdef", 6, 0, 6}));
}

TEST_F(XPEditTest, ClipboardOperations) {
    struct Case {
        const char* What;
        const char* Text;
        // In the Ctrl+X case the caret is at 1 and the other end at 4, so a selection made
        // backwards has to be cut in the same way.
        int SelFrom, Caret;
        const char* ClipBefore;  // null: the clipboard holds no text
        std::function<void(XPEditTest*)> Press;
        State Want;
        const char* ClipAfter;
        int Changes;
    };
    const Case Cases[] = {
        {"Ctrl+C", "abcdef", 1, 4, "old", [](XPEditTest* T) { T->Char(3, Ctrl); }, {"abcdef", 4, 1, 3}, "bcd", 0},
        {"Ctrl+C of nothing empties it", "abcdef", 2, 2, "old", [](XPEditTest* T) { T->Char(3, Ctrl); },
         {"abcdef", 2, 2, 0}, "", 0},
        {"Ctrl+X", "abcdef", 4, 1, "old", [](XPEditTest* T) { T->Char(24, Ctrl); }, {"aef", 1, 1, 0}, "bcd", 1},
        {"Shift+Delete", "abcdef", 1, 4, "old", [](XPEditTest* T) { T->Key(VK_DELETE, Shift); }, {"aef", 1, 1, 0},
         "bcd", 1},
        {"Ctrl+V replaces the selection", "abcdef", 1, 4, "XY", [](XPEditTest* T) { T->Char(22, Ctrl); },
         {"aXYef", 3, 3, 0}, "XY", 1},
        {"Shift+Insert", "abcdef", 3, 3, "XY", [](XPEditTest* T) { T->Key(VK_INSERT, Shift); },
         {"abcXYdef", 5, 5, 0}, "XY", 1},
        {"pasting an empty clipboard deletes the selection", "abcdef", 1, 4, nullptr,
         [](XPEditTest* T) { T->Char(22, Ctrl); }, {"aef", 1, 1, 0}, "", 1},
    };
    for (const Case& C : Cases) {
        Prepare(C.Text, C.SelFrom, C.Caret);
        SetClipboardOrNothing(C.ClipBefore);
        C.Press(this);
        EXPECT_EQ(Now(), C.Want) << C.What;
        // An empty string is expected both after copying an empty selection and when the clipboard
        // held no text from the start.
        EXPECT_EQ(ClipboardText(), C.ClipAfter) << C.What;
        EXPECT_EQ(Changes, C.Changes) << C.What;
    }
}

TEST_F(XPEditTest, PasswordCharMasksTheDisplayAndKeepsTheClipboardOut) {
    Edit->SetText("abc");
    Edit->SetPasswordChar('*');
    EXPECT_EQ(Edit->DisplayText(), "abc");  // until the next write of the text
    // A different text, so that this is a real write and the display is built again with the mask.
    Edit->SetText("abd");
    EXPECT_EQ(Edit->DisplayText(), "***");
    struct Case {
        const char* What;
        std::function<void(XPEditTest*)> Press;
    };
    const Case Cases[] = {
        {"Ctrl+C", [](XPEditTest* T) { T->Char(3, Ctrl); }},
        {"Ctrl+Insert", [](XPEditTest* T) { T->Key(VK_INSERT, Ctrl); }},
        {"Ctrl+X", [](XPEditTest* T) { T->Char(24, Ctrl); }},
        {"Shift+Delete", [](XPEditTest* T) { T->Key(VK_DELETE, Shift); }},
    };
    for (const Case& C : Cases) {
        // Everything is selected, so each of the keys would have something to copy or cut.
        Prepare("abd", 0, 3);
        SetClipboard("clip");
        C.Press(this);
        // Cutting is refused as a whole. Deleting without copying would lose the text, so it stays
        // and is still selected.
        EXPECT_EQ(Now(), (State{"abd", 3, 0, 3})) << C.What;
        EXPECT_EQ(ClipboardText(), "clip") << C.What;
        EXPECT_EQ(Changes, 0) << C.What;
    }
    // The whole text is still selected from the last case, so the typed character replaces it.
    Char('e');
    EXPECT_EQ(Edit->Text(), "e");
    EXPECT_EQ(Edit->DisplayText(), "*");
}

TEST_F(XPEditTest, BackspaceAndDeleteAtTheEnds) {
    Prepare("abc", 0, 0);
    Char('\b');
    EXPECT_EQ(Now(), (State{"abc", 0, 0, 0}));
    // Backspace with nothing before the caret does nothing and reports nothing.
    EXPECT_EQ(Changes, 0);
    Key(VK_END);
    Key(VK_DELETE);
    EXPECT_EQ(Now(), (State{"abc", 3, 3, 0}));
    // Delete behaves differently from Backspace here: at the end of the text it removes nothing
    // but still counts as a change.
    EXPECT_EQ(Changes, 1);
    Char('\b');
    Key(VK_HOME);
    Key(VK_DELETE);
    // Backspace took the c from the end and Delete the a from the start. These are two further
    // changes, which makes three.
    EXPECT_EQ(Now(), (State{"b", 0, 0, 0}));
    EXPECT_EQ(Changes, 3);
}

TEST_F(XPEditTest, TextFromOutsideMovesTheCaretToTheEndAndFiresChangeOnce) {
    Edit->SetWidth(80);
    Prepare("short", 1, 3);
    const std::string Long = "a text from outside that is longer than the view";
    Edit->SetText(Long);
    EXPECT_EQ(Now(), (State{Long, int(Long.size()), int(Long.size()), 0}));
    EXPECT_EQ(Changes, 1);
    const int First = Edit->FirstVisible();
    EXPECT_LE(Width(Long.substr(First)), AreaWidth());
    // Starting one character earlier would be too wide, so the view shows as much of the end of
    // the text as possible.
    EXPECT_GT(Width(Long.substr(First - 1)), AreaWidth());
    Edit->SetText(Long);
    // Setting the text it already has is not a change.
    EXPECT_EQ(Changes, 1);
}

TEST_F(XPEditTest, AFailedWriteOfTheTextLeavesTheEditWorking) {
    auto* E = new TFailingEdit(Form);
    E->SetParent(Form);
    int EChanges = 0;
    E->SetOnChange([&](classlib::TObject*) { ++EChanges; });
    E->SetText("abc");
    // Drops the change counted for the text just set.
    EChanges = 0;
    E->FailNextWrite = true;
    // Replacing the selection writes the text to the window too, and the exception of that write
    // comes through to the caller.
    EXPECT_THROW(E->SetSelText("x"), classlib::Exception);
    EXPECT_EQ(E->Text(), "abc");
    // Text from outside is handled as such again: caret to the end, one change.
    E->SetSelStart(0);
    E->SetText("outside");
    EXPECT_EQ(E->CaretPos(), 7);
    EXPECT_EQ(EChanges, 1);
}
