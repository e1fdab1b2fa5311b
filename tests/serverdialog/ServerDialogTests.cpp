// Server dialogs on real windows: the theme set-up, the restyling of what they hold,
// centring on the active monitor, and showing.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "ServerDialogSupport.h"
#include "classlib/StdCtrls.h"
#include "dialogs/XPEdits2.h"
#include "client/HostClient.h"
#include "skin/TeControls.h"

using namespace classlib;
using namespace serverdialog;

namespace {

// A colour other than the gray that restyling looks for, so a label or check box that has it must
// come through with colour and font unchanged.
constexpr TColor Red = 0x0000FF;

}  // namespace

namespace serverdialog {
// The counterpart of CLASSLIB_CLASS in the shared header. It has to stand in the class's own
// namespace, which is why the anonymous namespace is closed before it and opened again after.
DEFINE_CLASS(TTestDialog)
}  // namespace serverdialog

namespace {

// Owner and Parent are separate here, and either may be null. The control joins its owner inside
// Create and its parent only afterwards, so a test can exercise restyling through ownership,
// through placement, or through both in that order.
template <class T>
T* Make(TComponent* Owner, TWinControl* Parent) {
    T* c = Create<T>(Owner);
    if (Parent) c->SetParent(Parent);
    return c;
}

// ---- Theme ---------------------------------------------------------------------------

TEST(ServerDialogTheme, LunaBeforeXpAndTheNativeXpThemeFromXpOn) {
    // The pairs lie around 5.1, the first version that counts as XP. 6.0 has a smaller minor
    // number yet counts, and 4.10 has a larger one yet does not, so comparing minor numbers alone
    // would fail.
    struct Case {
        unsigned major, minor;
        bool xp;
    };
    for (const Case c : {Case{5, 0, false}, Case{5, 1, true}, Case{6, 0, true}, Case{4, 10, false}}) {
        // A made engine, or a stored one with its own UseNativeXPTheme, which Luna leaves as it was.
        for (const std::optional<bool> storedNative : {std::optional<bool>{}, std::optional<bool>{false},
                                                       std::optional<bool>{true}}) {
            // Must come before MakeDialog, because the theme is chosen while the dialog is being
            // created. It lives to the end of the pass, so the real version is back before the
            // next pair is tried.
            WindowsVersion version(c.major, c.minor);
            TTestDialog* d = MakeDialog([&](TServerDialog* self) {
                // Owned by the dialog, which is how the theme set-up finds it. With an empty
                // storedNative nothing is stored and the dialog has to make its own engine.
                if (storedNative) Create<skin::TTeThemeEngine>(self)->SetUseNativeXPTheme(*storedNative);
            });
            const std::string what = std::to_string(c.major) + "." + std::to_string(c.minor) +
                                     (!storedNative ? "" : *storedNative ? ", stored native" : ", stored not native");
            ASSERT_NE(d->Engine, nullptr);
            ASSERT_NE(d->ThemeForm, nullptr);
            EXPECT_EQ(d->Engine->Owner(), d);
            EXPECT_EQ(d->ThemeForm->Owner(), d);
            TObject* theme = d->Engine->Theme();
            EXPECT_TRUE(theme->InheritsFrom(c.xp ? &skin::TTeThemeXP::ClassRecord : &skin::TTeThemeLuna::ClassRecord))
                << what << ": " << theme->ClassName();
            // From XP on the flag ends up true even over a stored false. Before XP a stored value
            // survives: 5.0 with a stored true still expects true, although the theme is Luna, and
            // a made engine expects false.
            EXPECT_EQ(d->Engine->UseNativeXPTheme(), c.xp || storedNative.value_or(false)) << what;
            EXPECT_EQ(d->Engine->DeltaBrightness(), 0);
            EXPECT_EQ(d->Engine->DeltaHue(), 0);
            // Exactly one Loaded call each, for a made component as well as a stored one: zero
            // would mean the set-up skipped it, two that it was loaded again.
            EXPECT_EQ(d->Engine->LoadedCount(), 1);
            EXPECT_EQ(d->ThemeForm->LoadedCount(), 1);
            delete d;
        }
    }
}

// The settings expected of a theme form whether the dialog made it or kept a stored one. CanResize
// is left out because it differs between the two, so each caller checks it separately.
void ExpectThemeFormTable(skin::TTeThemeForm* f, skin::TTeThemeEngine* engine) {
    EXPECT_TRUE(f->Active());
    EXPECT_FALSE(f->Blend());
    EXPECT_EQ(f->BlendValue(), 150);
    EXPECT_EQ(f->BorderIcons(), (skin::TTeBorderIcons{skin::kbiClose, skin::kbiHelp}));
    EXPECT_EQ(f->BorderStyle(), skin::kbsStandard);
    EXPECT_FALSE(f->DropShadow());
    EXPECT_EQ(f->ShadowWidth(), 4);
    EXPECT_TRUE(f->Magnetic());
    EXPECT_EQ(f->MagneticValue(), 20);
    EXPECT_FALSE(f->SimpleDrag());
    EXPECT_EQ(f->ShowAnimation(), skin::kaNone);
    EXPECT_EQ(f->ShowAnimationTime(), 400);
    EXPECT_FALSE(f->StayOnTop());
    EXPECT_FALSE(f->SysMenuBlend());
    EXPECT_EQ(f->SysMenuBlendValue(), 150);
    EXPECT_FALSE(f->SysMenuDropShadow());
    EXPECT_EQ(f->SysMenuShadowWidth(), 4);
    EXPECT_EQ(f->SysMenuShowAnimation(), skin::kaNone);
    EXPECT_EQ(f->SysMenuShowAnimationTime(), 300);
    EXPECT_EQ(f->WindowState(), skin::kwsNormal);
    EXPECT_EQ(f->ThemeEngine(), engine);
    EXPECT_TRUE(f->CanMove());
}

TEST(ServerDialogTheme, ACreatedThemeFormMayResizeOnlyASizeableDialog) {
    struct Case {
        TFormBorderStyle style;
        bool resize;
    };
    // Both sizeable styles, the tool window included, must allow resizing, and the two fixed
    // frames must not.
    for (const Case c : {Case{bsSizeable, true}, Case{bsSizeToolWin, true}, Case{bsDialog, false},
                         Case{bsSingle, false}}) {
        TTestDialog* d = MakeDialog([&](TServerDialog* self) { self->SetBorderStyle(c.style); });
        ExpectThemeFormTable(d->ThemeForm, d->Engine);
        EXPECT_EQ(d->ThemeForm->CanResize(), c.resize) << c.style;
        delete d;
    }
}

TEST(ServerDialogTheme, StoredEngineAndThemeFormAreKeptTheFirstOfEachWinning) {
    skin::TTeThemeEngine* engines[2]{};
    skin::TTeThemeForm* forms[2]{};
    TTestDialog* d = MakeDialog([&](TServerDialog* self) {
        // With this border style a theme form made by the dialog would get CanResize false, so
        // finding true at the end shows that the stored form's value was not overwritten.
        self->SetBorderStyle(bsDialog);
        engines[0] = Create<skin::TTeThemeEngine>(self);
        forms[0] = Create<skin::TTeThemeForm>(self);
        forms[0]->SetCanResize(true);  // a sizeable frame on a dialog frame: kept as stored
        engines[1] = Create<skin::TTeThemeEngine>(self);
        forms[1] = Create<skin::TTeThemeForm>(self);
    });
    EXPECT_EQ(d->Engine, engines[0]);
    EXPECT_EQ(d->ThemeForm, forms[0]);
    // Two engines and two theme forms come from the definition. A dialog that made one of its own
    // as well would count five or more.
    EXPECT_EQ(d->ComponentCount(), 4) << "nothing new is made";
    ExpectThemeFormTable(forms[0], engines[0]);
    EXPECT_TRUE(forms[0]->CanResize());
    // The dialog's Loaded loads the two it keeps; the reading then finds them loaded.
    EXPECT_EQ(engines[0]->LoadedCount(), 1);
    EXPECT_EQ(forms[0]->LoadedCount(), 1);
    EXPECT_EQ(engines[1]->LoadedCount(), 1);
    EXPECT_EQ(forms[1]->LoadedCount(), 1);
    delete d;
}

TEST(ServerDialogTheme, SetupThemeKeepsTheClientSize) {
    for (TFormBorderStyle style : {bsSizeable, bsDialog}) {
        // The same window without a theme shows what the client size is to be.
        TTestDialog* plain = classlib::Create<TTestDialog>(nullptr, 0);
        // Style and bounds are set in the same order and with the same values as in the definition
        // below, so that the theme is the only difference between the two dialogs.
        plain->SetBorderStyle(style);
        plain->SetBounds(10, 10, 420, 330);
        const int clientWidth = plain->ClientWidth(), clientHeight = plain->ClientHeight();

        TTestDialog* d = MakeDialog([&](TServerDialog* self) {
            self->SetBorderStyle(style);
            self->SetBounds(10, 10, 420, 330);
        });
        // Without an active theme form the client size would match trivially and the comparisons
        // below would prove nothing.
        ASSERT_TRUE(d->ThemeForm->Active());
        EXPECT_EQ(d->ClientWidth(), clientWidth) << style;
        EXPECT_EQ(d->ClientHeight(), clientHeight) << style;
        // The themed frame is real: the window grew around the same client area.
        EXPECT_EQ(d->Width(), 420 + 2 * skin::TTeThemeForm::FrameExtra) << style;
        // The frame adds FrameExtra on each of the four sides, and the caption adds CaptionExtra
        // to the height alone.
        EXPECT_EQ(d->Height(), 330 + 2 * skin::TTeThemeForm::FrameExtra + skin::TTeThemeForm::CaptionExtra) << style;
        RECT client{};
        // Asks the system as well as the class, so a size that is right only in the dialog's own
        // fields would be caught. A client rectangle starts at 0,0, so right and bottom are its
        // width and height.
        GetClientRect(d->Handle(), &client);
        EXPECT_EQ(client.right, clientWidth);
        EXPECT_EQ(client.bottom, clientHeight);
        delete d;
        delete plain;
    }
}

TEST(ServerDialogTheme, ADialogMadeWithoutDefinitionHasNoTheme) {
    // The extra 0 makes the dialog without reading a definition. That is not the same as a
    // definition that stores nothing, which still ends with an engine and a theme form.
    TTestDialog* d = classlib::Create<TTestDialog>(nullptr, 0);
    EXPECT_EQ(d->Engine, nullptr);
    EXPECT_EQ(d->ThemeForm, nullptr);
    // Placing a themed control on a dialog that has no engine must work too, and simply leaves the
    // control without one.
    auto* check = Make<skin::TTeThemeCheckBox>(d, d);
    EXPECT_EQ(check->ThemeEngine(), nullptr);
    EXPECT_EQ(d->GetDialogValue(), 0);
    delete d;
}

// ---- Restyling -----------------------------------------------------------------------

TEST(ServerDialogSkin, GrayLabelsAndCheckBoxesTakeTheDarkShadowInArial) {
    struct Case {
        TColor before, after;
        const char* fontAfter;
    };
    // The last case starts in the very colour that gray is turned into and must keep its font.
    // Arial therefore depends on the colour found beforehand, not on the one the control ends up
    // with.
    const Case cases[] = {
        {clGrayText, cl3DDkShadow, "Arial"},
        {Red, Red, nullptr},
        {cl3DDkShadow, cl3DDkShadow, nullptr},
    };
    for (const Case& c : cases) {
        TLabel* label = nullptr;
        skin::TTeThemeCheckBox* check = nullptr;
        std::string labelFont, checkFont;
        TTestDialog* d = MakeDialog([&](TServerDialog* self) {
            label = Make<TLabel>(self, self);
            label->Font()->SetColor(c.before);
            label->Font()->SetName("Courier New");
            check = Make<skin::TTeThemeCheckBox>(self, self);
            check->Font()->SetColor(c.before);
            check->Font()->SetName("Courier New");
            // Set away from 19 on purpose. The check box must come back to 19 in all three cases,
            // since its height and engine do not depend on its colour.
            check->SetHeight(40);
        });
        const std::string font = c.fontAfter ? c.fontAfter : "Courier New";
        EXPECT_EQ(label->Font()->Color(), c.after) << std::hex << c.before;
        EXPECT_EQ(label->Font()->Name(), font);
        EXPECT_EQ(check->Font()->Color(), c.after) << std::hex << c.before;
        EXPECT_EQ(check->Font()->Name(), font);
        EXPECT_EQ(check->Height(), 19);
        EXPECT_EQ(check->ThemeEngine(), d->Engine);
        delete d;
    }
}

TEST(ServerDialogSkin, XpEditsOnGroupBoxesAndFramesAreOpaqueOthersBlue) {
    XPEdits2::TCustomXPEdit *onGroup = nullptr, *onFrame = nullptr, *onDialog = nullptr;
    skin::TTeThemeGroupBox* group = nullptr;
    TTestDialog* d = MakeDialog([&](TServerDialog* self) {
        group = Make<skin::TTeThemeGroupBox>(self, self);
        // Owned by the dialog but placed on the group box. All three edits have the same owner, so
        // only the parent can account for their different looks.
        onGroup = Make<XPEdits2::TCustomXPEdit>(self, group);
        auto* frame = Make<TFrame>(self, self);
        onFrame = Make<XPEdits2::TCustomXPEdit>(self, frame);
        onDialog = Make<XPEdits2::TCustomXPEdit>(self, self);
    });
    for (auto* e : {onGroup, onFrame}) {
        EXPECT_EQ(e->Colors()->FrameColor(), clBtnShadow);
        EXPECT_EQ(e->Colors()->Color(), clWindow);
        EXPECT_EQ(e->Font()->Color(), clWindowText);
        EXPECT_FALSE(e->Transparent());
    }
    EXPECT_EQ(onDialog->Font()->Color(), clBlue);
    EXPECT_TRUE(onDialog->Transparent());
    EXPECT_EQ(onDialog->Colors()->FrameColor(), static_cast<TColor>(0x00B99D7F));
    EXPECT_EQ(onDialog->Colors()->Color(), clWindow);
    EXPECT_EQ(group->ThemeEngine(), d->Engine);
    delete d;
}

TEST(ServerDialogSkin, ApplySkinReachesChildrenAndOwnedComponentsAtAnyDepth) {
    TTestDialog* d = MakeDialog(nullptr);
    // Placed without an owner: reached only as children.
    auto* group = Make<skin::TTeThemeGroupBox>(nullptr, d);
    auto* inner = Make<skin::TTeThemeGroupBox>(nullptr, group);
    auto* childLabel = Make<TLabel>(nullptr, inner);
    // Owned without being placed: reached only as owned components.
    auto* ownedCheck = Make<skin::TTeThemeCheckBox>(group, nullptr);
    // Two steps from the group by ownership alone, as childLabel is two steps from it by parent
    // alone. A walk that stopped after one level, or followed just one of the two relations, would
    // miss one of them.
    auto* ownedLabel = Make<TLabel>(ownedCheck, nullptr);
    // Undo what the insertions restyled, then restyle from the group alone.
    for (TControl* c : {static_cast<TControl*>(childLabel), static_cast<TControl*>(ownedCheck),
                        static_cast<TControl*>(ownedLabel)})
        c->Font()->SetColor(clGrayText);
    ownedCheck->SetHeight(40);
    // The engines were assigned when the controls were inserted. Unless they are cleared, the
    // checks below would pass even if ApplySkin did nothing.
    group->SetThemeEngine(nullptr);
    inner->SetThemeEngine(nullptr);
    ownedCheck->SetThemeEngine(nullptr);

    d->ApplySkin(group);
    EXPECT_EQ(group->ThemeEngine(), d->Engine);
    EXPECT_EQ(inner->ThemeEngine(), d->Engine);
    EXPECT_EQ(childLabel->Font()->Color(), cl3DDkShadow) << "a child's child";
    EXPECT_EQ(ownedCheck->ThemeEngine(), d->Engine);
    EXPECT_EQ(ownedCheck->Height(), 19);
    EXPECT_EQ(ownedCheck->Font()->Color(), cl3DDkShadow);
    EXPECT_EQ(ownedLabel->Font()->Color(), cl3DDkShadow) << "an owned component's own";
    delete d;
}

// With the patches, an inserted control is restyled once it is in place; without them
// (where they are never installed) the dialog's control-list message restyles it
// beforehand, when an XP edit's parent is not known yet.
TEST(ServerDialogSkin, ControlsAddedLaterAreRestyledWithOrWithoutThePatches) {
    for (const bool patched : {true, false}) {
        std::optional<PatchesRemoved> removed;
        // Removed before the dialog is made and put back at the end of the pass, after the dialog
        // is deleted, so its whole life runs under one arrangement.
        if (!patched) removed.emplace();
        TTestDialog* d = MakeDialog(nullptr);
        // Owned by the dialog, not placed: restyled when it joins the dialog's components.
        auto* owned = Make<skin::TTeThemeCheckBox>(d, nullptr);
        EXPECT_EQ(owned->ThemeEngine(), d->Engine);
        EXPECT_EQ(owned->Height(), 19);

        // Placed on the dialog or below it without being owned by it: restyled when inserted.
        auto* placed = Create<TLabel>(nullptr);
        // The gray has to be there before SetParent, because the insertion itself does the
        // restyling and nothing restyles the label afterwards.
        placed->Font()->SetColor(clGrayText);
        placed->SetParent(d);
        EXPECT_EQ(placed->Font()->Color(), cl3DDkShadow) << patched;
        auto* group = Make<skin::TTeThemeGroupBox>(nullptr, d);
        EXPECT_EQ(group->ThemeEngine(), d->Engine) << patched;
        auto* edit = Create<XPEdits2::TCustomXPEdit>(nullptr);
        edit->SetParent(group);
        // With the patches the group box is already known as the parent, so the edit turns opaque
        // with window text. Without them it is treated like an edit outside a group: transparent
        // and blue.
        EXPECT_EQ(edit->Transparent(), !patched);
        EXPECT_EQ(edit->Font()->Color(), patched ? clWindowText : clBlue);
        // None of these three has an owner, so the test deletes them itself, the edit before the
        // group it sits on and all of them before the dialog.
        delete edit;
        delete group;
        delete placed;
        delete d;
    }
}

// ---- Placement -----------------------------------------------------------------------

struct CentreCase {
    // The expected position is for a form of 400 by 300: left is (monitor.left + monitor.right -
    // 400) / 2, so 1280 and 3200 give 4080 / 2 = 2040. Rounding down instead of toward zero would
    // turn -1160 into -1161 in the third case.
    RECT monitor;
    int left, top;
};

TEST(CenterOnActiveMonitor, CentresOnTheWholeMonitorTruncatingTowardZero) {
    const CentreCase cases[] = {
        {{0, 0, 1920, 1080}, 760, 390},
        {{-1920, 0, 0, 1080}, -1160, 390},
        {{-1921, -1, 0, 1080}, -1160, 389},  // -2321 / 2 and 779 / 2
        {{1280, 0, 3200, 1201}, 2040, 450},
    };
    for (const CentreCase& c : cases) {
        testsupport::FakeMonitors monitors({c.monitor});
        TForm* form = Create<TForm>(nullptr, 0);
        form->SetBounds(5, 5, 400, 300);
        Rt_forms::CenterOnActiveMonitor(form);
        EXPECT_EQ(form->Left(), c.left) << c.monitor.left << "," << c.monitor.top;
        EXPECT_EQ(form->Top(), c.top) << c.monitor.left << "," << c.monitor.top;
        EXPECT_EQ(form->Width(), 400);
        EXPECT_EQ(form->Height(), 300);
        delete form;
    }
}

INSTANTIATE_TEST_SUITE_P(ActiveWindow, SecondMonitor, testing::ValuesIn(ActivePlaces),
                         [](const testing::TestParamInfo<ActivePlace>& info) { return std::string(info.param.name); });

TEST_P(SecondMonitor, CreateCentresTheDialogAndShowingKeepsItThere) {
    // Creation centres the dialog under either position. Showing then takes a different path for
    // each, and neither may move it.
    for (TPosition position : {poScreenCenter, poDesigned}) {
        TTestDialog* d = MakeDialog([&](TServerDialog* self) {
            self->SetBounds(0, 0, 400, 300);
            self->SetPosition(position);
        });
        // Uses the dialog's actual width, not the 400 of the definition, because the themed frame
        // has made the window larger by now.
        const int left = (Second.left + Second.right - d->Width()) / 2;
        const int top = (Second.top + Second.bottom - d->Height()) / 2;
        EXPECT_EQ(d->Left(), left);
        EXPECT_EQ(d->Top(), top);
        d->Show();
        // Lets messages posted by showing be handled first, so a late move would be seen by the
        // checks that follow.
        testsupport::PumpMessages();
        EXPECT_EQ(d->Left(), left) << position;
        EXPECT_EQ(d->Top(), top) << position;
        RECT r{};
        GetWindowRect(d->Handle(), &r);
        EXPECT_EQ(r.left, left) << position;
        EXPECT_TRUE(IsWindowVisible(d->Handle()));
        delete d;
    }
}

// ---- Window and showing --------------------------------------------------------------

TEST(ServerDialogWindow, OwnedByTheHostWithTheHelpButton) {
    TTestDialog* d = MakeDialog(nullptr);
    HWND w = d->Handle();
    EXPECT_NE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0);
    // This is the window's owner as the system sees it, not the component owner, which is null for
    // dialogs from MakeDialog.
    EXPECT_EQ(GetWindow(w, GW_OWNER), hostclient::MainWindow());
    delete d;
}

TEST(ServerDialogShowing, ShowCommandsGiveTheSystemsCommandOfEachState) {
    EXPECT_EQ(Rt_forms::ShowCommands(wsNormal), SW_SHOWNORMAL);
    // Minimized is the one state whose command also leaves the activation alone.
    EXPECT_EQ(Rt_forms::ShowCommands(wsMinimized), SW_SHOWMINNOACTIVE);
    EXPECT_EQ(Rt_forms::ShowCommands(wsMaximized), SW_SHOWMAXIMIZED);
}

// The dialog shows itself in its window state, reporting an exception from DoShow; with
// poDesigned the class library's handling shows it, and passes the exception on.
TEST(ServerDialogShowing, ShowsInItsWindowStateAndReportsAnExceptionFromDoShow) {
    struct Case {
        TPosition position;
        TWindowState state;
        // True when the exception should reach Application()->OnException and Show should return
        // normally, false when it should come out of Show to the caller.
        bool reported;
    };
    const Case cases[] = {
        {poScreenCenter, wsNormal, true},
        {poScreenCenter, wsMaximized, true},
        {poScreenCenter, wsMinimized, true},
        {poDesigned, wsNormal, false},
    };
    for (const Case& c : cases) {
        TTestDialog* d = MakeDialog([&](TServerDialog* self) { self->SetPosition(c.position); });
        d->SetWindowState(c.state);
        bool showingInDoShow = false;
        d->OnShow = [&](TObject*) {
            // Noted before the throw, because fsShowing must be set during OnShow and gone again
            // after Show, even though the handler failed.
            showingInDoShow = d->FormState().Contains(fsShowing);
            throw Exception("from OnShow");
        };
        std::string reported;
        Application()->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
        bool passedOn = false;
        try {
            d->Show();
        } catch (const Exception&) {
            passedOn = true;
        }
        // The handler refers to a local variable of this pass, so it must be removed before that
        // variable goes out of scope.
        Application()->OnException = nullptr;
        const std::string what = std::to_string(c.position) + "/" + std::to_string(c.state);
        EXPECT_TRUE(showingInDoShow) << what;
        EXPECT_FALSE(d->FormState().Contains(fsShowing)) << what;
        EXPECT_EQ(reported, c.reported ? "from OnShow" : "") << what;
        EXPECT_EQ(passedOn, !c.reported) << what;
        // The window is examined only where the dialog reports the exception and goes on to show
        // itself. Where the exception leaves Show, nothing is asserted about the window.
        if (c.reported) {
            EXPECT_TRUE(IsWindowVisible(d->Handle())) << what;
            EXPECT_EQ(IsZoomed(d->Handle()) != FALSE, c.state == wsMaximized) << what;
            EXPECT_EQ(IsIconic(d->Handle()) != FALSE, c.state == wsMinimized) << what;
        }
        delete d;
    }
}

}  // namespace
