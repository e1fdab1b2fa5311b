// What the screen shows after the edit acts: only the system's own paints of what the
// edit invalidated run, then the pixels are read as they are and compared with a full
// repaint; the device contexts and regions taken for a transparent edit are given back.
#include <functional>
#include <string>

#include "XPEditFixture.h"

using namespace xpedittest;

namespace {

class XPEditRepaint : public XPEditTest {
public:
    classlib::TCustomControl* Beneath = nullptr;

    void SetUp() override {
        XPEditTest::SetUp();
        Edit->Font()->SetColor(classlib::clBlack);
        Edit->SetAutoSelect(false);
        // A control under the right half of the edit, in a colour of its own.
        Beneath = new classlib::TCustomControl(Form);
        Beneath->SetBounds(110, 0, 200, 60);
        Beneath->SetParent(Form);
        Beneath->SetColor(0x00E0A0A0);
    }
    // The form and all on it painted anew, as after uncovering. The caret is hidden
    // meanwhile: the form paints over the edit's area, and a caret drawn before would be
    // inverted back onto the new pixels.
    testsupport::WindowPixels Repainted() {
        HideCaret(Window());
        Repaint();
        testsupport::WindowPixels P(Window(), testsupport::WindowPixels::AsShown);
        ShowCaret(Window());
        return P;
    }
};

}  // namespace

TEST_F(XPEditRepaint, WhatAnEditingPathChangesIsRepaintedByItsOwnInvalidation) {
    struct Case {
        const char* What;
        const char* Text;
        int SelFrom, Caret;
        bool Focused;
        std::function<void()> Act;
    };
    const char* Long = "a line of text much too long for the edit to show it all";
    const Case Cases[] = {
        {"a typed character", "abc", 3, 3, true, [this] { Char('x'); }},
        {"End scrolls the view", Long, 0, 0, true, [this] { Key(VK_END); }},
        {"Home scrolls the view back", Long, 56, 56, true, [this] { Key(VK_HOME); }},
        {"Shift+Right extends the selection", "abcdef", 1, 2, true,
         [this] { Key(VK_RIGHT, Shift); }},
        {"the focus leaves", "abcdef", 1, 4, true, [this] { ::SetFocus(Form->Handle()); }},
        {"the focus arrives", "abcdef", 1, 4, false, [this] { Edit->SetFocus(); }},
        {"the edit is disabled", "abcdef", 1, 4, false, [this] { Edit->SetEnabled(false); }},
        {"Delete", "abcdef", 2, 2, true, [this] { Key(VK_DELETE); }},
        {"Backspace", "abcdef", 2, 2, true, [this] { Char('\b'); }},
    };
    for (bool Transparent : {false, true}) {
        Edit->SetTransparent(Transparent);
        // The new window must lie over the control, not under it.
        SetWindowPos(Beneath->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (const Case& C : Cases) {
            const std::string What = std::string(C.What) + (Transparent ? ", transparent" : ", opaque");
            Edit->SetEnabled(true);
            if (C.Focused)
                Edit->SetFocus();
            else
                ::SetFocus(Form->Handle());
            Prepare(C.Text, C.SelFrom, C.Caret);
            const testsupport::WindowPixels Before = Repainted();
            // The caret stays hidden: what the parent and the controls beneath paint over a
            // shown caret would come back inverted when it blinks or moves, and only the
            // invalidations are judged here.
            HideCaret(Window());
            Fake.LiveDCs.clear();
            Fake.LiveRegions.clear();
            Fake.DCsTaken = Fake.RegionsMade = 0;
            C.Act();
            Pump();
            const testsupport::WindowPixels Shown = ScreenAsShown();
            EXPECT_TRUE(Fake.LiveDCs.empty()) << What << ": a device context was not released";
            EXPECT_TRUE(Fake.LiveRegions.empty()) << What << ": a clip region was not deleted";
            EXPECT_EQ(Fake.DCsTaken > 0, Transparent) << What;
            EXPECT_EQ(Fake.RegionsMade, Fake.DCsTaken) << What;
            const testsupport::WindowPixels Fresh = Repainted();
            ASSERT_GT(Before.Differences(Fresh), 0) << What << ": the act changes nothing on the screen";
            EXPECT_EQ(Shown.Differences(Fresh), 0) << What << ": the screen is not what a full paint shows";
            ShowCaret(Window());
        }
    }
}
