// Controls on real windows: text and its notification, fonts and colours from parents,
// mouse and key messages to the dynamic methods, focus, FindControl and painting.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassLibSupport.h"
#include "WindowPixels.h"
#include "classlib/ClassLib.h"

using namespace classlib;

namespace {

// Drives controls through real windows and checks what reaches their methods. The Controls fixture
// nests a TProbe in a panel in a TRecordingForm; tests send Win32 messages or call setters, then
// compare the text logs of probe and form, the probe's message counts, or the state of the window.
// Sent messages are handled before SendMessageA returns, so results can be read at once. The
// form's log is emptied after setup, but the probe's message list keeps what creation and showing
// produced, so several tests compare with an earlier count.
std::string ShiftText(TShiftState s) {
    std::string t;
    // Indexed by the flag's number, so the order must match the enumeration. It also fixes the
    // order in the text: Ctrl and Alt together always read as Alt+Ctrl.
    const char* names[] = {"Shift", "Alt", "Ctrl", "Left", "Right", "Middle", "Double"};
    for (int i = 0; i <= ssDouble; ++i)
        if (s.Contains(static_cast<TShiftStateFlag>(i))) t += std::string(t.empty() ? "" : "+") + names[i];
    // A dash for the empty set keeps the field visible in the log, as in "keydown 46 -".
    return t.empty() ? "-" : t;
}

// Counts the notifications it gets and logs its dynamic methods.
class TProbe : public TCustomControl {
    CLASSLIB_CLASS(TProbe, TCustomControl)
    explicit TProbe(TComponent* Owner) : TCustomControl(Owner) { SetBounds(10, 10, 60, 40); }
    std::vector<std::string> Log;
    // Counts over the whole life of the probe, since nothing empties the list.
    int Count(UINT Msg) const {
        int n = 0;
        for (UINT m : Seen) n += m == Msg;
        return n;
    }
    void WndProc(TMessage& Message) override {
        // Recorded before the inherited handling, so a message counts even if that handling
        // consumes it.
        Seen.push_back(Message.Msg);
        inherited::WndProc(Message);
    }
    void DefaultHandler(TMessage& Message) override {
        // Only the two key messages are logged. An entry means the key got past KeyDown or
        // KeyPress, and it shows the code as they left it: 98 if an event turned 'a' into 'b'.
        if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR) Log.push_back("default " + std::to_string(Message.WParam));
        inherited::DefaultHandler(Message);
    }
    std::vector<UINT> Seen;
    // Lets a test switch the control off behind the back of SetEnabled, to see whether readers go
    // through the virtual getter.
    bool Disabled = false;
    // Empty by default, in which case painting draws nothing.
    std::function<void(TCanvas*)> Painter;

protected:
    bool GetEnabled() const override { return !Disabled && inherited::GetEnabled(); }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        // The button's number picks its letter, so the string follows the order left, right,
        // middle. The suffix records whether the control was already in the pressed state at the
        // moment of this call.
        Log.push_back("down " + std::string("LRM").substr(Button, 1) + " " + ShiftText(Shift) + " " + std::to_string(X) +
                      "," + std::to_string(Y) + (ControlState().Contains(csLButtonDown) ? " pressed" : ""));
    }
    void MouseMove(TShiftState Shift, int X, int Y) override {
        Log.push_back("move " + ShiftText(Shift) + " " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        // The suffix must be missing after a left click, because the state has to be cleared
        // before this method runs.
        Log.push_back("up " + std::string("LRM").substr(Button, 1) + (ControlState().Contains(csLButtonDown) ? " pressed" : ""));
    }
    void DblClick() override { Log.push_back("dblclick"); }
    void KeyDown(WORD& Key, TShiftState Shift) override {
        // Logged before the inherited call, because the event it fires may change the key through
        // the reference. The log thus holds the original key.
        Log.push_back("keydown " + std::to_string(Key) + " " + ShiftText(Shift));
        inherited::KeyDown(Key, Shift);
    }
    void KeyPress(char& Key) override {
        // As with KeyDown, the character is logged before an event can replace it.
        Log.push_back(std::string("keypress ") + Key);
        inherited::KeyPress(Key);
    }
    void Paint() override {
        if (Painter) Painter(Canvas());
    }
};

DEFINE_CLASS(TProbe)

// Records what reaches the form.
class TRecordingForm : public TForm {
    CLASSLIB_CLASS(TRecordingForm, TForm)
    using TForm::TForm;
    std::vector<std::string> Log;
    // The result the form gives to a child's key. Anything but 0 tells the child that the key is
    // taken.
    LRESULT ChildKeyAnswer = 0;

protected:
    void CMChildKey(TMessage& Message) {
        // WParam carries the key and LParam the control that received it, not the parent that
        // passed the message on.
        Log.push_back("childkey " + std::to_string(Message.WParam) + " from " +
                      reinterpret_cast<TControl*>(Message.LParam)->Name());
        Message.Result = ChildKeyAnswer;
    }
    void CMControlListChange(TMessage& Message) {
        // LParam is 1 when the control is inserted and 0 when it is removed.
        Log.push_back("list " + reinterpret_cast<TControl*>(Message.WParam)->Name() + " " + std::to_string(Message.LParam));
    }
    void WMHelp(TMessage& Message) {
        Log.push_back("help");
        // Continues with the inherited class's record, past this class's own entry, so the form's
        // normal help handling still takes place.
        DispatchFrom(&inherited::ClassRecord, Message);
    }
};

// The three methods are not virtual; they are reached through these entries, so a new handler
// needs its own line here.
BEGIN_MESSAGE_TABLE(TRecordingForm)
    MESSAGE_METHOD(CM_CHILDKEY, CMChildKey)
    MESSAGE_METHOD(CM_CONTROLLISTCHANGE, CMControlListChange)
    MESSAGE_METHOD(WM_HELP, WMHelp)
END_MESSAGE_TABLE(TRecordingForm)

class Controls : public testing::Test {
protected:
    void SetUp() override {
        Form = Create<TRecordingForm>(nullptr, 0);
        Form->SetBounds(30, 30, 400, 300);
        // The form owns both controls, while SetParent separately decides which window they sit
        // in: the probe is a grandchild of the form.
        Panel = Create<TWinControl>(Form);
        Panel->SetName("Panel");
        Panel->SetBounds(20, 20, 300, 200);
        Panel->SetParent(Form);
        Probe = Create<TProbe>(Form);
        Probe->SetName("Probe");
        Probe->SetParent(Panel);
        Form->Show();
        // Lets the messages queued by showing the form run now, so they cannot arrive in the
        // middle of a test.
        testsupport::PumpMessages();
        // Giving the controls their parents already logged list changes on the form.
        Form->Log.clear();
    }
    void TearDown() override {
        // The panel and the probe go with their owner, so a test may delete the probe itself but
        // must not delete the form.
        delete Form;
        testsupport::PumpMessages();
    }
    TRecordingForm* Form = nullptr;
    TWinControl* Panel = nullptr;
    TProbe* Probe = nullptr;
};

// ---- Text ---------------------------------------------------------------------------

class ControlText : public testing::TestWithParam<bool> {};

TEST_P(ControlText, ChangedTextSendsSetTextThenTextChangedAndTheSameTextNothing) {
    auto* form = Create<TForm>(nullptr, 0);
    auto* probe = Create<TProbe>(form);
    probe->SetParent(form);
    // With true the window exists before the first text is set; with false the text is at first
    // held without a window. The counts must be the same either way.
    if (GetParam()) probe->HandleNeeded();

    probe->SetText("abc");
    EXPECT_EQ(probe->Count(WM_SETTEXT), 1);
    EXPECT_EQ(probe->Count(CM_TEXTCHANGED), 1);
    EXPECT_EQ(probe->Text(), "abc");
    probe->SetText("abc");
    EXPECT_EQ(probe->Count(WM_SETTEXT), 1);
    EXPECT_EQ(probe->Count(CM_TEXTCHANGED), 1);
    // Emptying the text is a change like any other and sends both messages again.
    probe->SetText("");
    EXPECT_EQ(probe->Count(WM_SETTEXT), 2);
    EXPECT_EQ(probe->Count(CM_TEXTCHANGED), 2);

    // The text follows the control into a window and back out of it.
    probe->SetText("kept");
    probe->HandleNeeded();
    char buffer[16] = {};
    // Asks Windows and not the control, so it proves that a text set before the window existed was
    // handed over to it.
    GetWindowTextA(probe->Handle(), buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "kept");
    // The old window is destroyed here, so the text has to be saved from it and given to the new
    // one.
    probe->RecreateWnd();
    EXPECT_EQ(probe->Text(), "kept");
    delete form;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindow, ControlText, testing::Bool());

// ---- Fonts and colours ---------------------------------------------------------------

struct FontChange {
    const char* Name;
    // Runs twice on the same font and must give the same value both times. Adding the underline to
    // the style does so, because a set does not change when it already has the member.
    std::function<void(TFont*)> Apply;
};

class FontChanges : public Controls, public testing::WithParamInterface<FontChange> {};

TEST_P(FontChanges, SendFontChangedOnceAndClearParentFont) {
    // Sets the flag first, so there is something for the font change to clear.
    Probe->SetParentFont(true);
    ASSERT_TRUE(Probe->ParentFont());
    const int before = Probe->Count(CM_FONTCHANGED);
    GetParam().Apply(Probe->Font());
    EXPECT_EQ(Probe->Count(CM_FONTCHANGED), before + 1);
    EXPECT_FALSE(Probe->ParentFont());
    GetParam().Apply(Probe->Font());
    EXPECT_EQ(Probe->Count(CM_FONTCHANGED), before + 1) << "the same value again is no change";
}

// The last argument turns each case's Name into part of the test name, so a Name may hold only
// letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Properties, FontChanges,
    testing::Values(FontChange{"Color", [](TFont* f) { f->SetColor(clBlue); }},
                    FontChange{"Name", [](TFont* f) { f->SetName("Arial"); }},
                    FontChange{"Height", [](TFont* f) { f->SetHeight(-20); }},
                    FontChange{"Style", [](TFont* f) { f->SetStyle(f->Style() + fsUnderline); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Controls, ParentFontAndParentColorFollowTheParentUntilSetThemselves) {
    auto* own = Create<TProbe>(Form);
    own->SetParent(Panel);
    // Setting its own font and colour before the parent changes takes this control out of the
    // parent's influence.
    own->Font()->SetName("Courier New");
    own->SetColor(clBlue);
    Probe->SetParentFont(true);
    Probe->SetParentColor(true);

    Panel->Font()->SetName("Arial");
    Panel->SetColor(0x123456);
    EXPECT_EQ(Probe->Font()->Name(), "Arial");
    // Taking over the parent's font must not clear the flag as a direct change does, otherwise the
    // control would follow only once.
    EXPECT_TRUE(Probe->ParentFont());
    EXPECT_EQ(Probe->Color(), 0x123456u);
    EXPECT_TRUE(Probe->ParentColor());
    EXPECT_EQ(own->Font()->Name(), "Courier New");
    EXPECT_EQ(own->Color(), clBlue);
    EXPECT_FALSE(own->ParentColor());

    // Inserted elsewhere, a control with ParentColor takes its new parent's colour.
    Probe->SetParent(Form);
    EXPECT_EQ(Probe->Color(), Form->Color());
}

TEST_F(Controls, EnabledGoesThroughTheVirtualGetterAndTheWindow) {
    const int before = Probe->Count(CM_ENABLEDCHANGED);
    Probe->SetEnabled(false);
    EXPECT_EQ(Probe->Count(CM_ENABLEDCHANGED), before + 1);
    // Asks Windows, since a disabled control must also stop its window from taking input.
    EXPECT_FALSE(IsWindowEnabled(Probe->Handle()));
    Probe->SetEnabled(true);
    EXPECT_TRUE(Probe->Enabled());
    // Changes just the probe's own field and sends no message, so Enabled can turn false only by
    // calling the overridden getter.
    Probe->Disabled = true;
    EXPECT_FALSE(Probe->Enabled());
}

// ---- Mouse and keys -----------------------------------------------------------------

SHORT WINAPI AltDown(int key) { return key == VK_MENU ? SHORT(0x8000) : 0; }
// GetKeyState reports a held key in the high bit, hence 0x8000. Replacing it makes the result
// independent of the real keyboard.
SHORT WINAPI CtrlDown(int key) { return key == VK_CONTROL ? SHORT(0x8000) : 0; }
SHORT WINAPI NothingDown(int) { return 0; }

struct MouseCase {
    const char* Name;
    UINT Msg;
    // Holds the buttons, Shift and Ctrl as the message carries them. Alt has no flag there, so it
    // must come from KeyState.
    WPARAM Keys;
    int X, Y;
    bool DoubleClicks;
    decltype(&AltDown) KeyState;
    std::vector<std::string> Log;
};

class MouseMessages : public Controls, public testing::WithParamInterface<MouseCase> {};

TEST_P(MouseMessages, ReachTheDynamicMethodsWithTheModifierSet) {
    const MouseCase& c = GetParam();
    TSystemCallsScope scope;
    SystemCalls.GetKeyState = c.KeyState;
    // Has to come before the message, because the style decides whether a double click is reported
    // as one or as a plain press.
    if (!c.DoubleClicks) Probe->SetControlStyle(Probe->ControlStyle() - csDoubleClicks);
    SendMessageA(Probe->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));  // enters first
    // Drops the move entry of the message just sent, so that the log holds the tested message
    // alone.
    Probe->Log.clear();
    SendMessageA(Probe->Handle(), c.Msg, c.Keys, MAKELPARAM(c.X, c.Y));
    EXPECT_EQ(Probe->Log, c.Log);
}

// A left double click calls DblClick first and then MouseDown with Double, while a right one gives
// just MouseDown. Without csDoubleClicks the Double flag is missing too. In the last case -3 is
// packed as 0xFFFD and must come back as -3, not 65533, which happens if the 16 bits are read as
// signed.
INSTANTIATE_TEST_SUITE_P(
    Messages, MouseMessages,
    testing::Values(
        MouseCase{"LeftDown", WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 5, 7, true, NothingDown, {"down L Shift+Left 5,7 pressed"}},
        MouseCase{"RightDownWithCtrlAndAlt", WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 3, 4, true, AltDown,
                  {"down R Alt+Ctrl+Right 3,4"}},
        MouseCase{"MiddleUp", WM_MBUTTONUP, 0, 3, 4, true, NothingDown, {"up M"}},
        MouseCase{"LeftDoubleClick", WM_LBUTTONDBLCLK, MK_LBUTTON, 2, 2, true, NothingDown,
                  {"dblclick", "down L Left+Double 2,2 pressed"}},
        MouseCase{"RightDoubleClick", WM_RBUTTONDBLCLK, MK_RBUTTON, 2, 2, true, NothingDown, {"down R Right+Double 2,2"}},
        MouseCase{"DoubleClickWithoutDoubleClicks", WM_LBUTTONDBLCLK, MK_LBUTTON, 2, 2, false, NothingDown,
                  {"down L Left 2,2 pressed"}},
        MouseCase{"MoveLeftOfTheControl", WM_MOUSEMOVE, MK_LBUTTON, -3 & 0xFFFF, 4, true, NothingDown, {"move Left -3,4"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Controls, LeftButtonUpEndsThePressedState) {
    SendMessageA(Probe->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_TRUE(Probe->ControlState().Contains(csLButtonDown));
    Probe->Log.clear();
    SendMessageA(Probe->Handle(), WM_LBUTTONUP, 0, 0);
    // The entry has no "pressed", so the state was already cleared when MouseUp ran.
    EXPECT_EQ(Probe->Log, (std::vector<std::string>{"up L"}));
    EXPECT_FALSE(Probe->ControlState().Contains(csLButtonDown));
}

TEST_F(Controls, TheFirstMouseMoveEntersAndTheLeaveMessageLeaves) {
    HWND w = Probe->Handle();
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    // The second move finds the mouse already inside and must not enter again.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(3, 2));
    EXPECT_EQ(Probe->Count(CM_MOUSEENTER), 1);
    EXPECT_EQ(Probe->Count(CM_MOUSELEAVE), 0);
    SendMessageA(w, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Probe->Count(CM_MOUSELEAVE), 1);
    // The same position as before the leave, so it is the leave message and not a new position
    // that makes the control enter again.
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(3, 2));
    EXPECT_EQ(Probe->Count(CM_MOUSEENTER), 2);
}

TEST_F(Controls, AKeyGoesUpTheParentChainAsChildKeyBeforeKeyDown) {
    TSystemCallsScope scope;
    SystemCalls.GetKeyState = CtrlDown;
    // Bit 29 of a key message's LParam tells that Alt is held. Here Alt comes from the message and
    // Ctrl from the replaced GetKeyState, and both must end up in the shift state.
    const LPARAM altBit = 0x20000000;
    SendMessageA(Probe->Handle(), WM_KEYDOWN, VK_LEFT, altBit);
    // The panel lies between the probe and the form and lets the key pass, so one entry arrives
    // with the probe as its sender.
    EXPECT_EQ(Form->Log, (std::vector<std::string>{"childkey 37 from Probe"}));
    EXPECT_EQ(Probe->Log, (std::vector<std::string>{"keydown 37 Alt+Ctrl", "default 37"}));

    Form->Log.clear();
    Probe->Log.clear();
    Form->ChildKeyAnswer = 1;  // the form takes F1 for itself
    SendMessageA(Probe->Handle(), WM_KEYDOWN, VK_F1, 0);
    EXPECT_EQ(Form->Log, (std::vector<std::string>{"childkey 112 from Probe"}));
    EXPECT_TRUE(Probe->Log.empty()) << "a consumed key reaches neither KeyDown nor the default handling";
}

TEST_F(Controls, KeyEventsMayChangeOrSwallowTheKey) {
    Probe->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        if (key == VK_DELETE) key = 0;
    };
    // Turns 'a' into 'b' and everything else into the zero character, which swallows it.
    Probe->OnKeyPress = [](TObject*, char& key) { key = key == 'a' ? 'b' : '\0'; };
    SendMessageA(Probe->Handle(), WM_KEYDOWN, VK_DELETE, 0);
    SendMessageA(Probe->Handle(), WM_CHAR, 'a', 0);
    SendMessageA(Probe->Handle(), WM_CHAR, 'x', 0);
    // Delete (46) was set to 0, so no default entry follows it. The 'a' goes on as 98, which is
    // 'b', and the 'x' ends after KeyPress.
    EXPECT_EQ(Probe->Log, (std::vector<std::string>{"keydown 46 -", "keypress a", "default 98", "keypress x"}));
}

TEST_F(Controls, FocusSendsEnterAndAHiddenControlCannotTakeIt) {
    Probe->SetFocus();
    EXPECT_TRUE(Probe->Focused());
    EXPECT_EQ(Probe->Count(CM_ENTER), 1);
    Panel->SetFocus();
    EXPECT_EQ(Probe->Count(CM_EXIT), 1);
    // Hiding comes last, since the steps before need a control that can take the focus.
    Probe->SetVisible(false);
    EXPECT_THROW(Probe->SetFocus(), EInvalidOperation);
}

TEST_F(Controls, HelpRequestsOfChildrenReachTheForm) {
    HELPINFO info{sizeof(info), HELPINFO_WINDOW, 0, Probe->Handle(), 0, {0, 0}};
    SendMessageA(Probe->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    // A single entry: the request must not arrive twice on its way up through the panel.
    EXPECT_EQ(Form->Log, (std::vector<std::string>{"help"}));
}

TEST_F(Controls, ControlListChangesReachTheFormFromAnyDepth) {
    auto* label = Create<TLabel>(Form);
    label->SetName("Label");
    label->SetParent(Panel);
    // Removes the label again, so that both values of the notification are seen. The label is two
    // levels below the form and has no parent at the end.
    label->SetParent(nullptr);
    EXPECT_EQ(Form->Log, (std::vector<std::string>{"list Label 1", "list Label 0"}));
    delete label;
}

TEST_F(Controls, ChildrenShowWithTheirFormAndKeepTheirBoundsInTheParent) {
    EXPECT_TRUE(Probe->Showing());
    EXPECT_TRUE(IsWindowVisible(Probe->Handle()));
    RECT r;
    GetWindowRect(Probe->Handle(), &r);
    POINT origin{0, 0};
    // GetWindowRect answers in screen coordinates, so the panel's client origin is subtracted to
    // get the position in the parent. The origin stays valid below because the panel does not
    // move.
    ClientToScreen(Panel->Handle(), &origin);
    EXPECT_EQ(r.left - origin.x, 10);
    EXPECT_EQ(r.top - origin.y, 10);
    Probe->SetBounds(12, 14, 50, 30);
    GetWindowRect(Probe->Handle(), &r);
    EXPECT_EQ(r.left - origin.x, 12);
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_EQ(Probe->ClientToScreen(TPoint{0, 0}).x, origin.x + 12);

    Form->Hide();
    EXPECT_FALSE(Form->Showing());
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
}

// ---- FindControl ----------------------------------------------------------------------

TEST_F(Controls, FindControlKnowsOnlyTheWindowsOfThisModulesControls) {
    EXPECT_EQ(FindControl(Probe->Handle()), Probe);
    EXPECT_EQ(FindControl(Form->Handle()), Form);
    EXPECT_EQ(FindControl(nullptr), nullptr);
    // A child of the form that no control stands behind. Being inside a control's window must not
    // be enough to be found.
    HWND plain = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, Form->Handle(), nullptr, nullptr, nullptr);
    EXPECT_EQ(FindControl(plain), nullptr);
    DestroyWindow(plain);
    // The handle is kept before the deletion, because the probe can no longer be asked for it
    // afterwards.
    HWND old = Probe->Handle();
    delete Probe;
    EXPECT_EQ(FindControl(old), nullptr);
}

// ---- Painting -----------------------------------------------------------------------

TEST_F(Controls, PaintDrawsOnTheCanvasAndTheFormShowsItsColourAround) {
    Probe->Painter = [](TCanvas* c) {
        c->Brush()->SetColor(clBlue);
        // The fill comes first, since it covers the whole area and would wipe out the frame and
        // the line. Colours are 0xBBGGRR, so 0x0000FF is red.
        c->FillRect(Rect(0, 0, 60, 40));
        c->Brush()->SetColor(0x0000FF);
        c->FrameRect(Rect(0, 0, 60, 40));
        c->Pen()->SetColor(0x00FF00);
        c->MoveTo(5, 20);
        c->LineTo(50, 20);
    };
    auto* label = Create<TLabel>(Form);
    label->SetParent(Form);
    label->SetColor(clWhite);
    // The panel ends at x 320, so the label at 330 lies on the form itself and is not covered.
    label->SetBounds(330, 10, 30, 20);
    Form->SetColor(0x336699);
    testsupport::WindowPixels panel(Panel->Handle());
    // The probe sits at 10,10 in the panel: this is its corner 0,0 on the frame, the next point is
    // 5,5 in the fill, and the third is 10,20 on the line from 5 to 50.
    EXPECT_EQ(panel.At(10, 10), RGB(255, 0, 0)) << "frame";
    EXPECT_EQ(panel.At(15, 15), RGB(0, 0, 255)) << "fill";
    EXPECT_EQ(panel.At(20, 30), RGB(0, 255, 0)) << "line";
    testsupport::WindowPixels form(Form->Handle());
    // 0x336699 has red in its lowest byte, hence the reversed order in RGB. The point 5,5 is
    // outside the panel, which starts at 20,20.
    EXPECT_EQ(form.At(5, 5), RGB(0x99, 0x66, 0x33)) << "the form's background";
    EXPECT_EQ(form.At(340, 20), RGB(255, 255, 255)) << "the label on the form";
}

TEST_F(Controls, TheCanvasSelectsItsObjectsAndIsOpaqueAgainAfterABrushChange) {
    TCanvas* c = Probe->Canvas();
    c->Font()->SetColor(0x010203);
    c->Brush()->SetColor(0x040506);
    HDC dc = c->Handle();  // outside painting: a context of the control's window
    EXPECT_EQ(GetTextColor(dc), 0x010203u);
    // The brush colour also becomes the background colour for text.
    EXPECT_EQ(GetBkColor(dc), 0x040506u);
    SetBkMode(dc, TRANSPARENT);
    // The same colour as before is assigned on purpose: even then the transparent mode set
    // directly on the context must be gone when the handle is next fetched.
    c->Brush()->SetColor(0x040506);
    EXPECT_EQ(GetBkMode(c->Handle()), OPAQUE);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(c->Handle(), "W", 1, &size));
    EXPECT_GT(size.cx, 0);
}

TEST(Canvas, WithoutAContextItRefusesToDraw) {
    TCanvas canvas;
    EXPECT_THROW(canvas.Handle(), EInvalidOperation);
    // The label has no window of its own and here no parent either, so there is no context for its
    // canvas to draw on.
    auto* label = Create<TLabel>(nullptr);
    EXPECT_THROW(label->Canvas()->Handle(), EInvalidOperation) << "a graphic control draws only in its parent's paint";
    delete label;
}

}  // namespace
