// Keys, characters, clicks, drags and double clicks sent to the edit's window, and the
// input-side messages: focus entry, mouse enter and leave, cursor shape, dialog code,
// OEM conversion and font changes.
#include <functional>
#include <string>

#include "XPEditFixture.h"
#include "classlib/Messages.h"

using namespace xpedittest;

namespace {

// Runs on the fixture's form and edit, adding a count of OnKeyDown calls, click positions derived
// from the edit's font, and a way to read the text past the edit's own conversion. Most tests
// follow one pattern: Prepare sets text, anchor and caret and zeroes Changes, a real message goes
// to the window, and Now() is compared as a whole, so a wrong caret, selection or text shows up in
// one check.
class XPEditInput : public XPEditTest {
public:
    int KeyDowns = 0;

    void SetUp() override {
        XPEditTest::SetUp();
        // Set after the base SetUp, which creates Edit. The handler leaves the key unchanged, so
        // counting does not alter what the edit does with it.
        Edit->OnKeyDown = [this](classlib::TObject*, WORD&, classlib::TShiftState) { ++KeyDowns; };
    }

    // Client x of a point that maps to boundary I of the visible text (left of the middle
    // of character I, or just past the end).
    int ClickX(int I) {
        const std::string& T = Edit->DisplayText();
        // CharX includes the 3 pixels before the drawn text, while the tests expect hits to be
        // counted from client x 0, so they come off again.
        const int Left = CharX(I) - 3;
        // With a character 9 wide and Left 20 this gives 24, the last pixel that still belongs to
        // boundary I; 25 already belongs to I + 1. Past the end there is no character to halve, so
        // one pixel right of the boundary is used.
        return I < int(T.size()) ? Left + Width(T.substr(I, 1)) / 2 : Left + 1;
    }
    static constexpr int ClickY = 8;

    // CharToOemBuffA converts exactly the given number of bytes and adds no terminator, so a
    // buffer of the same size as the source is enough.
    static std::string ToOem(const std::string& Ansi) {
        std::string Oem(Ansi.size(), '\0');
        CharToOemBuffA(Ansi.c_str(), Oem.data(), DWORD(Ansi.size()));
        return Oem;
    }
    // The text as the window itself holds it.
    std::string Stored() {
        char Buffer[64] = {};
        // Calling DefWindowProcA directly goes past the edit's own handling of WM_GETTEXT and
        // returns the raw stored bytes. The buffer holds 63 characters and a terminator; a longer
        // text would come back cut.
        DefWindowProcA(Window(), WM_GETTEXT, sizeof(Buffer), reinterpret_cast<LPARAM>(Buffer));
        return std::string(Buffer);
    }
};

}  // namespace

// ---------------------------------------------------------------- keyboard

TEST_F(XPEditInput, KeyTable) {
    struct Case {
        const char* What;
        WORD Key;
        unsigned Modifiers;
        int SelFrom, Caret;  // before, in 'one  two three'
        int WantCaret, WantSelStart, WantSelLength;
        bool ReachesOnKeyDown;
    };
    // In 'one  two three' the words start at 0, 5 and 9 and the text ends at 14. SelFrom is the
    // anchor and may lie right of Caret, as in the row with 4 and 0, where the selection [0, 4)
    // was made leftwards.
    const Case Cases[] = {
        {"End", VK_END, None, 2, 2, 14, 14, 0, false},
        {"Alt+End", VK_END, Alt, 2, 2, 14, 14, 0, false},
        {"Ctrl+Home", VK_HOME, Ctrl, 6, 6, 0, 0, 0, false},
        {"Left", VK_LEFT, None, 6, 6, 5, 5, 0, false},
        {"Left with a selection goes left of the caret", VK_LEFT, None, 2, 6, 5, 5, 0, false},
        {"Left at 0 empties the selection", VK_LEFT, None, 4, 0, 0, 0, 0, false},
        {"Ctrl+Left", VK_LEFT, Ctrl, 7, 7, 5, 5, 0, false},
        {"Right", VK_RIGHT, None, 6, 6, 7, 7, 0, false},
        {"Alt+Right", VK_RIGHT, Alt, 6, 6, 7, 7, 0, false},
        {"Ctrl+Right", VK_RIGHT, Ctrl, 1, 1, 5, 5, 0, false},
        {"Shift+Home", VK_HOME, Shift, 6, 6, 0, 0, 6, false},
        {"Shift+End", VK_END, Shift, 6, 6, 14, 6, 8, false},
        {"Shift+Left", VK_LEFT, Shift, 6, 6, 5, 5, 1, false},
        {"Ctrl+Shift+Left", VK_LEFT, Ctrl | Shift, 10, 10, 9, 9, 1, false},
        {"Ctrl+Shift+Right", VK_RIGHT, Ctrl | Shift, 1, 1, 5, 1, 4, false},
        {"Ctrl+Delete does nothing", VK_DELETE, Ctrl, 2, 6, 6, 2, 4, false},
        {"Alt+Delete does nothing", VK_DELETE, Alt, 2, 6, 6, 2, 4, false},
        {"Ctrl+Shift+Delete does nothing", VK_DELETE, Ctrl | Shift, 2, 6, 6, 2, 4, false},
        {"Alt+Insert does nothing", VK_INSERT, Alt, 2, 6, 6, 2, 4, false},
        {"Ctrl+Shift+Insert does nothing", VK_INSERT, Ctrl | Shift, 2, 6, 6, 2, 4, false},
        {"Insert does nothing", VK_INSERT, None, 2, 6, 6, 2, 4, false},
        {"Up reaches OnKeyDown only", VK_UP, None, 2, 6, 6, 2, 4, true},
        {"Down reaches OnKeyDown only", VK_DOWN, Shift, 2, 6, 6, 2, 4, true},
        {"Backspace's key reaches OnKeyDown", VK_BACK, None, 2, 6, 6, 2, 4, true},
    };
    // A known text on the clipboard gives the Insert and Delete rows something to paste or
    // overwrite, so a combination that wrongly acts as a clipboard command changes either the edit
    // or this text.
    SetClipboard("clip");
    for (const Case& C : Cases) {
        Prepare("one  two three", C.SelFrom, C.Caret);
        KeyDowns = 0;
        Key(C.Key, C.Modifiers);
        EXPECT_EQ(Now(), (State{"one  two three", C.WantCaret, C.WantSelStart, C.WantSelLength})) << C.What;
        // Editing keys are used up by the edit even where their modifiers make them do nothing, as
        // with Ctrl+Delete; Up, Down and Backspace's key are passed on to the handler.
        EXPECT_EQ(KeyDowns, C.ReachesOnKeyDown ? 1 : 0) << C.What;
        EXPECT_EQ(Changes, 0) << C.What;
    }
    EXPECT_EQ(ClipboardText(), "clip");
}

// A word move stops where a character follows a space. From 14 the stops leftwards are 9, 5 and 0,
// so the two spaces at 3 and 4 are crossed in one go.
TEST_F(XPEditInput, WordMovesStopAfterSpacesOnly) {
    Prepare("one  two three", 14, 14);
    // The repeated 0 checks that a further move at the start of the text stays there; the repeated
    // 14 below does the same for the end.
    for (int Want : {9, 5, 0, 0}) {
        Key(VK_LEFT, Ctrl);
        EXPECT_EQ(Edit->CaretPos(), Want);
    }
    for (int Want : {5, 9, 14, 14}) {
        Key(VK_RIGHT, Ctrl);
        EXPECT_EQ(Edit->CaretPos(), Want);
    }
    // Punctuation and tabs belong to words.
    Prepare("a,b\tc d", 0, 0);
    Key(VK_RIGHT, Ctrl);
    // The tab at 3 and the comma at 1 are passed over; the first stop is behind the space at 5.
    EXPECT_EQ(Edit->CaretPos(), 6);
}

// The two key states are set apart by hand here, because Key() and Hold() always set both alike.
// GetKeyState stands for the message's view, GetAsyncKeyState for the key itself.
TEST_F(XPEditInput, ThePhysicalShiftKeyDecidesWhetherAMoveExtends) {
    Prepare("abcdef", 2, 2);
    // The message says Shift, the key is up: the move collapses.
    Fake.Recorded = {VK_SHIFT};
    Send(WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(Now(), (State{"abcdef", 3, 3, 0}));
    // The message says nothing, the key is down: the move extends.
    Fake.Recorded.clear();
    Fake.Physical = {VK_SHIFT};
    Send(WM_KEYDOWN, VK_RIGHT, 1);
    Fake.Physical.clear();
    // The move before collapsed at 3, which became the new anchor, so one extending step gives
    // start 3 and length 1.
    EXPECT_EQ(Now(), (State{"abcdef", 4, 3, 1}));
    // A click with the Shift flag but the key up collapses too.
    Click(ClickX(1), ClickY, MK_SHIFT);
    EXPECT_EQ(Now(), (State{"abcdef", 1, 1, 0}));
}

// Each row starts with 'bcd' selected and the caret at 4. Text characters and Backspace remove the
// selection with a single OnChange, while ignored characters must leave the selection standing
// too.
TEST_F(XPEditInput, CharacterTable) {
    struct Case {
        const char* What;
        char C;
        State Want;
        int Changes;
    };
    // The literals are split after the hex escapes because an escape takes in all hex digits that
    // follow: without the split, 'ef' would become part of the character code.
    const Case Cases[] = {
        {"a letter replaces the selection", 'x', {"axef", 2, 2, 0}, 1},
        {"Ctrl+Backspace's character 127 is text", '\x7F', {"a\x7F" "ef", 2, 2, 0}, 1},
        {"code 255 is text", '\xFF', {"a\xFF" "ef", 2, 2, 0}, 1},
        {"Backspace deletes the selection", '\b', {"aef", 1, 1, 0}, 1},
        {"Tab does nothing", '\t', {"abcdef", 4, 1, 3}, 0},
        {"Enter does nothing", '\r', {"abcdef", 4, 1, 3}, 0},
        {"Ctrl+A does nothing", 1, {"abcdef", 4, 1, 3}, 0},
    };
    for (const Case& C : Cases) {
        Prepare("abcdef", 1, 4);
        // Char() sends the byte as unsigned, so '\xFF' arrives as 255 and not as a sign-extended
        // negative value.
        Char(C.C);
        EXPECT_EQ(Now(), C.Want) << C.What;
        EXPECT_EQ(Changes, C.Changes) << C.What;
    }
    // OnKeyPress sees the character first and may swallow it.
    Edit->OnKeyPress = [](classlib::TObject*, char& Key) { Key = Key == 'q' ? '\0' : Key; };
    Prepare("abc", 3, 3);
    Char('q');
    EXPECT_EQ(Now(), (State{"abc", 3, 3, 0}));
    EXPECT_EQ(Changes, 0);
}

// With Shift down a caret move extends from the anchor, so a deletion has to bring the anchor
// along. Here the anchor is 4 and the caret 1; after 'bcd' is gone, an anchor left at 4 would
// select text that was never marked.
TEST_F(XPEditInput, DeletingWithShiftHeldLeavesNothingSelectedOverTheRest) {
    // A selection made leftwards, cut with Shift+Delete.
    Prepare("abcdef", 4, 1);
    Key(VK_DELETE, Shift);
    EXPECT_EQ(Now(), (State{"aef", 1, 1, 0}));
    // Shift+Backspace without a selection.
    Prepare("abcdef", 3, 3);
    Char('\b', Shift);
    EXPECT_EQ(Now(), (State{"abdef", 2, 2, 0}));
    // Typing shows what the state might miss: a selection left over would be replaced by the X,
    // and part of 'def' would be lost.
    Char('X', Shift);
    EXPECT_EQ(Edit->Text(), "abXdef");
}

TEST_F(XPEditInput, AnInsertionUnderShiftLeavesNothingSelectedOverTheRest) {
    struct Case {
        const char* What;
        int MaxLength;
        const char* Clip;  // null: the clipboard holds no text
        std::function<void(XPEditInput*)> Press;
        State Want;
        const char* AfterTypingX;
    };
    // Row one removes 'cde' and inserts nothing. Row two removes 'cd', but the remaining 'abef'
    // already has 4 characters against a limit of 3, so neither the X nor the later x fits. Row
    // three puts 'XY' at 2 and leaves the caret at 4.
    const Case Cases[] = {
        {"Shift+Insert of an empty clipboard", 0, nullptr, [](XPEditInput* T) { T->Key(VK_INSERT, Shift); },
         {"abf", 2, 2, 0}, "abxf"},
        {"a capital cut to nothing by MaxLength", 3, "clip", [](XPEditInput* T) { T->Char('X', Shift); },
         {"abef", 2, 2, 0}, "abef"},
        {"Shift+Insert of a text", 0, "XY", [](XPEditInput* T) { T->Key(VK_INSERT, Shift); }, {"abXYf", 4, 4, 0},
         "abXYxf"},
    };
    for (const Case& C : Cases) {
        // The limit of the previous row is lifted first and the new one set after Prepare, so that
        // all six characters are in place whatever the limit. Zero means no limit.
        Edit->SetMaxLength(0);
        // Selected leftwards: the anchor right of the caret.
        Prepare("abcdef", C.MaxLength ? 4 : 5, 2);
        Edit->SetMaxLength(C.MaxLength);
        SetClipboardOrNothing(C.Clip);
        C.Press(this);
        EXPECT_EQ(Now(), C.Want) << C.What;
        // Removing the selection counts as one change even when nothing is inserted, and removing
        // plus inserting is still reported once.
        EXPECT_EQ(Changes, 1) << C.What;
        Char('x');
        EXPECT_EQ(Edit->Text(), C.AfterTypingX) << C.What;
    }
}

// ---------------------------------------------------------------- mouse

TEST_F(XPEditInput, AClickPlacesTheCaretAtTheNearestBoundary) {
    // Wide and narrow characters are mixed so that a hit test assuming equal widths would fail.
    // The W in front also keeps the first click position inside the edit rectangle, which begins 2
    // pixels in.
    const std::string Text = "Wide iii MMM";
    Prepare(Text, 0, 0);
    ::SetFocus(Form->Handle());
    // The loop includes the boundary behind the last character; the second half, one pixel right
    // of the middle, needs a character and is left out there.
    for (int I = 0; I <= int(Text.size()); ++I) {
        Mouse(WM_LBUTTONDOWN, ClickX(I), ClickY, MK_LBUTTON);
        EXPECT_EQ(Now(), (State{Text, I, I, 0})) << "left of the middle of " << I;
        EXPECT_EQ(GetFocus(), Window());
        EXPECT_EQ(GetCapture(), Window());
        // Pressing takes focus and capture and starts selecting; the release ends the capture and
        // the selecting but leaves the focus.
        EXPECT_TRUE(Edit->Selecting());
        Mouse(WM_LBUTTONUP, ClickX(I), ClickY);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_FALSE(Edit->Selecting());
        if (I < int(Text.size())) {
            Click(ClickX(I) + 1, ClickY);
            EXPECT_EQ(Edit->CaretPos(), I + 1) << "right of the middle of " << I;
        }
    }
    // Outside the edit rectangle (2 pixels in) a click places nothing.
    Click(ClickX(2), ClickY);
    // The caret was just put at 2, so a click at x 1 that was taken for a hit would move it to 0
    // and be noticed.
    Click(1, ClickY);
    EXPECT_EQ(Edit->CaretPos(), 2);
}

TEST_F(XPEditInput, ShiftClickExtendsAndRightClickOnlyReleasesTheCapture) {
    Prepare("abcdefgh", 2, 2);
    // Both are needed to mimic a real Shift+click: Hold sets the physical key that decides about
    // extending, MK_SHIFT is the flag the message would carry.
    Hold(Shift);
    Click(ClickX(6), ClickY, MK_SHIFT);
    Hold(None);
    EXPECT_EQ(Now(), (State{"abcdefgh", 6, 2, 4}));
    ::SetFocus(Form->Handle());
    // The capture is taken by the test itself, so that the right button's release has one to give
    // up.
    SetCapture(Window());
    Mouse(WM_RBUTTONDOWN, ClickX(1), ClickY, MK_RBUTTON);
    EXPECT_EQ(Now(), (State{"abcdefgh", 6, 2, 4}));
    EXPECT_EQ(GetFocus(), Form->Handle());
    Mouse(WM_RBUTTONUP, ClickX(1), ClickY);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(XPEditInput, DraggingPastEitherSideScrollsStepByStep) {
    Edit->SetWidth(60);
    const std::string Text = "a long line that scrolls both ways";
    Prepare(Text, 0, 0);
    Mouse(WM_LBUTTONDOWN, ClickX(2), ClickY, MK_LBUTTON);
    ASSERT_EQ(Edit->CaretPos(), 2);
    int Last = Edit->FirstVisible();
    // x 200 is far right of the 60 pixel edit. The assertion inside also ends the loop: if a move
    // did not scroll, the test would stop instead of running forever.
    while (Edit->CaretPos() < int(Text.size())) {
        Mouse(WM_MOUSEMOVE, 200, ClickY, MK_LBUTTON);
        ASSERT_GT(Edit->FirstVisible(), Last) << "each move to the right scrolls";
        Last = Edit->FirstVisible();
        // The caret stands after the character that was partly visible: fully in view now.
        EXPECT_LE(Edit->CaretPos(), Edit->FirstVisible() + Edit->FullyVisibleChars());
    }
    // The anchor is still the 2 from the press although it has long scrolled out of view.
    EXPECT_EQ(Now(), (State{Text, int(Text.size()), 2, int(Text.size()) - 2}));
    // Left of the control: within half the width of the character before the view, no
    // scrolling; further out, one character per move, down to 0.
    Mouse(WM_MOUSEMOVE, -1, ClickY, MK_LBUTTON);
    EXPECT_EQ(Edit->FirstVisible(), Last);
    while (Edit->FirstVisible() > 0) {
        Mouse(WM_MOUSEMOVE, -40, ClickY, MK_LBUTTON);
        EXPECT_EQ(Edit->FirstVisible(), Last - 1);
        Last = Edit->FirstVisible();
    }
    Mouse(WM_MOUSEMOVE, -40, ClickY, MK_LBUTTON);
    EXPECT_EQ(Edit->FirstVisible(), 0);
    // Once the drag crosses the anchor the selection turns round: caret 0, anchor 2, so start 0
    // and length 2.
    EXPECT_EQ(Now(), (State{Text, 0, 0, 2}));
    Mouse(WM_LBUTTONUP, -40, ClickY);
    // Moves after the release select nothing.
    Mouse(WM_MOUSEMOVE, 40, ClickY);
    EXPECT_EQ(Edit->CaretPos(), 0);
}

TEST_F(XPEditInput, ADragLeftAfterATextStoredStraightIntoTheWindowMeasuresOnlyThatText) {
    Edit->SetWidth(60);
    std::string Text;
    for (int I = 0; I < 40; ++I) Text += char('a' + I % 26);
    Prepare(Text, 40, 40);
    const int First = Edit->FirstVisible();
    // The view must start beyond the two characters stored later, so that its first index then
    // points past the end of the text.
    ASSERT_GT(First, 2);
    // The mouse comes in first, as it does: the underline's font change, which lets the
    // view follow the caret, is over before the text is stored.
    Mouse(WM_MOUSEMOVE, ClickX(37), ClickY);
    ASSERT_TRUE(Edit->Font()->Style().Contains(classlib::fsUnderline));
    Mouse(WM_LBUTTONDOWN, ClickX(37), ClickY, MK_LBUTTON);
    ASSERT_EQ(Edit->CaretPos(), 37);
    // No text-changed notification: caret and view stay where they were.
    Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab"));
    ASSERT_EQ(Edit->DisplayText(), "ab");
    ASSERT_EQ(Edit->FirstVisible(), First);
    // Measurements from the setup and the click are dropped; what remains comes from the one drag
    // move.
    Fake.Measured.clear();
    Mouse(WM_MOUSEMOVE, -40, ClickY, MK_LBUTTON);
    // Measured holds the raw pointers passed to the measuring call, so they can be compared with
    // the text's own buffer. This works only while the text is not changed between the move and
    // the check.
    const char* Begin = Edit->DisplayText().data();
    for (const auto& [Chars, Count] : Fake.Measured) {
        EXPECT_GE(Chars, Begin);
        EXPECT_LE(Chars + Count, Begin + Edit->DisplayText().size()) << "measured beyond the text";
    }
    // The character before the end stands left of the view: one step back.
    EXPECT_EQ(Edit->CaretPos(), 1);
    EXPECT_EQ(Edit->FirstVisible(), 1);
    Mouse(WM_LBUTTONUP, -40, ClickY);
}

TEST_F(XPEditInput, CancelModeEndsAMouseSelection) {
    Prepare("abcdefgh", 0, 0);
    Mouse(WM_LBUTTONDOWN, ClickX(1), ClickY, MK_LBUTTON);
    ASSERT_TRUE(Edit->Selecting());
    Send(WM_CANCELMODE);
    EXPECT_FALSE(Edit->Selecting());
    // The move still carries the button flag, as it would if the user kept the button down; the
    // ended selection must not resume.
    Mouse(WM_MOUSEMOVE, ClickX(5), ClickY, MK_LBUTTON);
    EXPECT_EQ(Now(), (State{"abcdefgh", 1, 1, 0}));
}

TEST_F(XPEditInput, DoubleClickSelectsByTheWordRule) {
    struct Case {
        const char* Text;
        int P;               // the boundary the double click maps to
        int Start, End;      // the word selected; Start -1: nothing changes
    };
    // Inside or at the end of a word that word is chosen, and among spaces the word before them:
    // boundary 4 in 'one  two three' gives [0, 3). Leading spaces have no word before, so '  xy'
    // gives [2, 4). With spaces alone the caret stays where the click put it.
    const Case Cases[] = {
        {"one  two three", 5, 5, 8},  {"one  two three", 6, 5, 8},  {"one  two three", 7, 5, 8},
        {"one  two three", 8, 5, 8},  {"one  two three", 3, 0, 3},  {"one  two three", 4, 0, 3},
        {"one  two three", 14, 9, 14}, {"a b", 1, 0, 1},            {"  xy", 0, 2, 4},
        {"  xy", 1, 2, 4},            {"one two", 7, 4, 7},         {"   ", 1, -1, -1},
        {"   ", 3, -1, -1},           {"one  ", 5, 0, 3},
    };
    // A large font: even a leading space is wide enough to be hit inside the edit rectangle.
    Edit->Font()->SetHeight(-32);
    Edit->SetWidth(400);
    int DblClicks = 0;
    Edit->OnDblClick = [&](classlib::TObject*) { ++DblClicks; };
    for (const Case& C : Cases) {
        Prepare(C.Text, 0, 0);
        DoubleClick(ClickX(C.P), ClickY);
        const int Len = int(std::string(C.Text).size());
        const State Want = C.Start < 0 ? State{C.Text, C.P, C.P, 0} : State{C.Text, C.End, C.Start, C.End - C.Start};
        EXPECT_EQ(Now(), Want) << "'" << C.Text << "' at " << C.P << " of " << Len;
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The edit handles the double click itself and does not pass it to OnDblClick.
    EXPECT_EQ(DblClicks, 0);
}

// ---------------------------------------------------------------- input-side messages

TEST_F(XPEditInput, AutoSelectOnEnteringByKeyboardButNotByAClick) {
    // The focus goes to the form before each entry, since an edit that already has it would not be
    // entered again.
    Prepare("some text", 2, 2);
    ::SetFocus(Form->Handle());
    Edit->SetFocus();
    EXPECT_EQ(Now(), (State{"some text", 9, 0, 9}));
    ::SetFocus(Form->Handle());
    Click(ClickX(4), ClickY);
    EXPECT_EQ(GetFocus(), Window());
    // The click's own caret position wins over the selection of the whole text.
    EXPECT_EQ(Now(), (State{"some text", 4, 4, 0}));
    Edit->SetAutoSelect(false);
    ::SetFocus(Form->Handle());
    Edit->SetFocus();
    EXPECT_EQ(Now(), (State{"some text", 4, 4, 0}));
}

TEST_F(XPEditInput, TheSystemCaretFollowsTheFocusedEditOnly) {
    TCustomXPEdit* Other = NewEdit(Form, Form, 10, 60, 100);
    Other->SetFocus();
    POINT P;
    GetCaretPos(&P);
    // An empty edit shows its caret at the text origin, 3 pixels in from the left and top.
    EXPECT_EQ(P.x, 3);
    EXPECT_EQ(P.y, 3);
    Edit->SetText("some text");
    Edit->SetSelStart(4);
    GetCaretPos(&P);
    EXPECT_EQ(P.x, 3) << "an edit without the focus moved the caret";
    Edit->SetFocus();
    GetCaretPos(&P);
    // Entering selects the whole text and moves the caret to its end, so the expected x is taken
    // from CaretPos() and not from the 4 set before.
    EXPECT_EQ(P.x, CharX(Edit->CaretPos()));
    Key(VK_LEFT);
    GetCaretPos(&P);
    EXPECT_EQ(P.x, CharX(Edit->CaretPos()));
}

// The system keeps a count of hides per caret; a caret shown and not hidden again would
// leave that count off for whoever takes the caret next.
TEST_F(XPEditInput, TheCaretIsShownWithTheFocusAndHiddenBeforeItIsDestroyed) {
    TCustomXPEdit* Other = NewEdit(Form, Form, 10, 60, 100);
    Fake.CaretsMade = 0;
    Fake.ShownAtDestroy.clear();
    for (int Round = 0; Round < 2; ++Round) {
        Edit->SetFocus();
        EXPECT_EQ(Fake.CaretShown, 1) << "round " << Round;
        Other->SetFocus();
        EXPECT_EQ(Fake.CaretShown, 1) << "round " << Round;
    }
    ::SetFocus(Form->Handle());
    EXPECT_EQ(Fake.CaretsMade, 4);
    // Two rounds over two edits make four carets. Each was shown once and hidden once before its
    // destruction, so each figure is 0; a missing hide would leave a 1.
    EXPECT_EQ(Fake.ShownAtDestroy, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(XPEditInput, TheFontIsUnderlinedWhileTheMouseIsOver) {
    EXPECT_FALSE(Edit->Font()->Style().Contains(classlib::fsUnderline));
    Mouse(WM_MOUSEMOVE, 10, ClickY);
    EXPECT_TRUE(Edit->Font()->Style().Contains(classlib::fsUnderline));
    Send(WM_MOUSELEAVE);
    EXPECT_FALSE(Edit->Font()->Style().Contains(classlib::fsUnderline));
}

TEST_F(XPEditInput, CursorIsTheIBeamOverTheEditRectangle) {
    struct Case {
        int X, Y;
        classlib::TCursor Want;
    };
    RECT R;
    GetClientRect(Window(), &R);
    // The rectangle is inset by 2 with right and bottom exclusive: in a client area 200 wide, x
    // 197 is the last inside and 198 the first outside.
    const Case Cases[] = {
        {2, 2, classlib::crIBeam},           {R.right - 3, R.bottom - 3, classlib::crIBeam},
        {1, 5, classlib::crDefault},         {5, 1, classlib::crDefault},
        {R.right - 2, 5, classlib::crDefault}, {5, R.bottom - 2, classlib::crDefault},
    };
    for (const Case& C : Cases) {
        POINT P{C.X, C.Y};
        ClientToScreen(Window(), &P);
        // WM_SETCURSOR carries no position, so the point is supplied through the faked
        // GetCursorPos, in screen coordinates.
        Fake.Cursor = P;
        Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(Window()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(Edit->Cursor(), C.Want) << C.X << "," << C.Y;
    }
}

TEST_F(XPEditInput, DialogCodeAsksForArrowsAndCharacters) {
    // The expected value builds on the default answer, so flags the system reports for the window
    // must be kept, not replaced.
    EXPECT_EQ(Send(WM_GETDLGCODE), DefWindowProcA(Window(), WM_GETDLGCODE, 0, 0) | DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(XPEditInput, OEMConvertKeepsTheWindowTextInTheOEMCharacterSet) {
    const std::string Ansi = "caf\xE9 \xC4rger \xFC";
    const std::string Oem = ToOem(Ansi);
    // If both character sets gave the same bytes, the comparisons below could not tell converted
    // text from unconverted text.
    ASSERT_NE(Oem, Ansi);
    Edit->SetOEMConvert(true);
    Edit->SetText(Ansi);
    EXPECT_EQ(Stored(), Oem);
    EXPECT_EQ(Edit->Text(), Ansi);
    EXPECT_EQ(Edit->DisplayText(), Ansi);
    Type("!");
    EXPECT_EQ(Edit->Text(), Ansi + "!");
    // The exclamation mark has the same code in both sets and can be appended to the converted
    // text as it is.
    EXPECT_EQ(Stored(), Oem + "!");
    Edit->SetOEMConvert(false);
    Edit->SetText(Ansi);
    EXPECT_EQ(Stored(), Ansi);
}

TEST_F(XPEditInput, OEMConvertTextSurvivesANewWindow) {
    const std::string Ansi = "caf\xE9 \xC4rger";
    const std::string Oem = ToOem(Ansi);
    Edit->SetOEMConvert(true);
    Edit->SetText(Ansi);
    Changes = 0;
    struct Case {
        const char* What;
        std::function<void()> Renew;
    };
    // The rows build on each other: each leaves the edit as the next one finds it, and each must
    // end with a new window. Text converted twice, or not at all, on the way would differ in
    // Text() or in Stored().
    const Case Cases[] = {
        {"Transparent off", [this] { Edit->SetTransparent(false); }},
        {"Transparent on", [this] { Edit->SetTransparent(true); }},
        {"taken off the form and put back", [this] {
             Edit->SetParent(nullptr);
             EXPECT_FALSE(Edit->HandleAllocated());
             // The literal is repeated because the lambda captures this and not the local Ansi.
             EXPECT_EQ(Edit->Text(), "caf\xE9 \xC4rger") << "without a window";
             Edit->SetParent(Form);
             Edit->HandleNeeded();
         }},
    };
    for (const Case& C : Cases) {
        const HWND Old = Window();
        C.Renew();
        ASSERT_NE(Window(), Old) << C.What;
        EXPECT_EQ(Edit->Text(), Ansi) << C.What;
        EXPECT_EQ(Edit->DisplayText(), Ansi) << C.What;
        EXPECT_EQ(Stored(), Oem) << C.What;
    }
    EXPECT_EQ(Changes, 0);
}

TEST_F(XPEditInput, AFontChangeSetsTheHeightByAutoSize) {
    struct Case {
        bool AutoSize;
        int Height, FontHeight;
        bool WantTextHeightPlus6;  // else the height stays
    };
    // With AutoSize the height follows the text both down from 60 and up from 10. Without it the
    // edit keeps a height that is large enough, 60, and grows only when the text no longer fits,
    // as with 10 and a font of 20.
    const Case Cases[] = {
        {true, 60, -9, true},
        {true, 10, -20, true},
        {false, 60, -9, false},
        {false, 10, -20, true},
    };
    for (const Case& C : Cases) {
        // The starting font comes first because setting it may itself change the height; the
        // case's height is set afterwards, so the change measured is the one made by FontHeight
        // alone.
        Edit->Font()->SetHeight(-14);
        Edit->SetAutoSize(C.AutoSize);
        Edit->SetHeight(C.Height);
        Edit->Font()->SetHeight(C.FontHeight);
        TEXTMETRICA Tm;
        HDC Dc = GetDC(Window());
        HGDIOBJ Old = SelectObject(Dc, Edit->Font()->Handle());
        GetTextMetricsA(Dc, &Tm);
        SelectObject(Dc, Old);
        ReleaseDC(Window(), Dc);
        EXPECT_EQ(Edit->TextHeight(), Tm.tmHeight);
        // The 6 is the 3 pixel margin above and below the text line. The text height is read from
        // the font, as it can exceed the requested character height.
        EXPECT_EQ(Edit->Height(), C.WantTextHeightPlus6 ? Tm.tmHeight + 6 : C.Height)
            << C.AutoSize << " " << C.Height << " " << C.FontHeight;
    }
}
