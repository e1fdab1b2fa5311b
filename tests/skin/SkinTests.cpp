// The skinning pack: theme colours, the theme form's frame on a real window, the
// published engine reference of themed controls, and tab controls' active page.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ClassLibSupport.h"
#include "classlib/ClassLib.h"
#include "skin/TeControls.h"
#include "skin/TeTheme.h"

using namespace classlib;
using namespace skin;

namespace {

// GoogleTest takes ownership of the environment and sets it up before the first test runs. The
// variable is there so that the registration happens during static initialisation, ahead of
// RUN_ALL_TESTS.
const auto* const Env = testing::AddGlobalTestEnvironment(new testsupport::ClassLibEnvironment);

// Make is a factory rather than a ready theme because the engine that receives the theme frees it,
// so each run of a test needs a new one.
struct ThemeColorCase {
    const char* Name;
    std::function<TTeTheme*()> Make;
    int Index;
    TColor Expected;
};

class ThemeColors : public testing::TestWithParam<ThemeColorCase> {};

TEST_P(ThemeColors, NumberElevenIsTheDialogFace) {
    auto* engine = Create<TTeThemeEngine>(nullptr);
    engine->SetTheme(GetParam().Make());
    EXPECT_EQ(engine->Theme()->GetColor(GetParam().Index), GetParam().Expected);
    delete engine;
}

// The names returned by the last lambda end the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeColors,
    testing::Values(ThemeColorCase{"XP", [] { return new TTeThemeXP(); }, TeColorFace, clBtnFace},
                    ThemeColorCase{"Luna", [] { return new TTeThemeLuna(); }, TeColorFace, 0x00DEEBEF},
                    ThemeColorCase{"Other", [] { return new TTeThemeLuna(); }, 3, clNone}),
    [](const auto& info) { return std::string(info.param.Name); });

// The Luna case's 0x00DEEBEF is read from its lowest byte up, as RGB packs a colour: EF is 239
// red, EB is 235 green, DE is 222 blue.
TEST(ThemeColors, LunaFaceIsRGB239_235_222) { EXPECT_EQ(ColorToRGB(TTeThemeLuna().GetColor(TeColorFace)), RGB(239, 235, 222)); }

// ---- Theme form ---------------------------------------------------------------------

SIZE ClientSize(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    // GetClientRect reports left and top as zero, so right and bottom are already the width and
    // height.
    return SIZE{r.right, r.bottom};
}

SIZE WindowSize(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    // GetWindowRect answers in screen coordinates, so the size has to come from differences: edges
    // at 50 and 410 make a width of 360.
    return SIZE{r.right - r.left, r.bottom - r.top};
}

class ThemeForm : public testing::Test {
protected:
    void SetUp() override {
        Form = Create<TForm>(nullptr, 0);
        Form->SetBounds(50, 50, 360, 260);
        Form->Show();
        // Pending messages are handled first, so that a test does not take its baseline sizes
        // while some are still waiting.
        testsupport::PumpMessages();
    }
    // The form owns a theme form created on it, so this frees that as well unless the test has
    // already deleted it.
    void TearDown() override { delete Form; }
    TForm* Form = nullptr;
};

TEST_F(ThemeForm, ActiveThickensTheFrameSoTheClientShrinksAndARestoreGivesItBack) {
    HWND w = Form->Handle();
    // Both sizes are taken under the plain frame, before the theme form exists; the expectations
    // below are offsets from them.
    const SIZE client = ClientSize(w), window = WindowSize(w);
    auto* theme = Create<TTeThemeForm>(Form);
    theme->SetActive(true);
    EXPECT_EQ(WindowSize(w).cx, window.cx);
    EXPECT_EQ(WindowSize(w).cy, window.cy);
    // The outer size stays the same, so what the frame gains the client loses: FrameExtra on each
    // of two sides, and in height CaptionExtra once more.
    EXPECT_EQ(Form->ClientWidth(), client.cx - 2 * TTeThemeForm::FrameExtra);
    EXPECT_EQ(Form->ClientHeight(), client.cy - 2 * TTeThemeForm::FrameExtra - TTeThemeForm::CaptionExtra);

    // What a skinned dialog does to keep its client size.
    Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + client.cx - Form->ClientWidth(),
                    Form->Height() + client.cy - Form->ClientHeight());
    EXPECT_EQ(ClientSize(w).cx, client.cx);
    EXPECT_EQ(ClientSize(w).cy, client.cy);

    theme->SetActive(false);
    // The outer width was enlarged by 2 * FrameExtra to make up for the thick frame. With the
    // plain frame back, that surplus goes to the client, which is now wider than at the start.
    EXPECT_EQ(ClientSize(w).cx, client.cx + 2 * TTeThemeForm::FrameExtra);
    theme->SetActive(true);
    delete theme;  // the form gets its own frame back
    EXPECT_EQ(ClientSize(w).cx, client.cx + 2 * TTeThemeForm::FrameExtra);
}

TEST(ThemeFormLifetime, AThemeFormActiveBeforeTheWindowShapesItsFrameAndDiesWithItsForm) {
    auto* plain = Create<TForm>(nullptr, 0);
    plain->SetBounds(0, 0, 300, 200);
    auto* themed = Create<TForm>(nullptr, 0);
    themed->SetBounds(0, 0, 300, 200);
    Create<TTeThemeForm>(themed)->SetActive(true);
    // Both forms have the same outer width of 300 and neither has been shown, so the difference in
    // client width comes from the theme form alone.
    EXPECT_EQ(themed->ClientWidth(), plain->ClientWidth() - 2 * TTeThemeForm::FrameExtra);
    themed->Show();
    delete themed;  // owns the theme form, which leaves the dying form alone
    delete plain;
}

// The theme form's settings, found by name as a skinned dialog sets them.
TEST(ThemeFormProperties, AreAllPublishedByName) {
    auto* form = Create<TForm>(nullptr, 0);
    auto* theme = Create<TTeThemeForm>(form);
    const char* names[] = {"Active",           "Blend",           "BlendValue",         "BorderIcons",
                           "BorderStyle",      "DropShadow",      "ShadowWidth",        "Magnetic",
                           "MagneticValue",    "SimpleDrag",      "ShowAnimation",      "ShowAnimationTime",
                           "StayOnTop",        "SysMenuBlend",    "SysMenuBlendValue",  "SysMenuDropShadow",
                           "SysMenuShadowWidth", "SysMenuShowAnimation", "SysMenuShowAnimationTime", "WindowState",
                           "ThemeEngine",      "CanMove",         "CanResize"};
    // Streaming the name into the expectation tells which property is missing, as the loop carries
    // on after a failure.
    for (const char* name : names) EXPECT_NE(GetPropInfo(theme, name), nullptr) << name;

    SetOrdProp(theme, GetPropInfo(theme, "BlendValue"), 150);
    // A set property is written as an ordinal, hence Value(). The lower-case first letter also
    // checks that the lookup ignores case.
    SetOrdProp(theme, GetPropInfo(theme, "borderIcons"), TTeBorderIcons{kbiClose, kbiHelp}.Value());
    SetOrdProp(theme, GetPropInfo(theme, "ShowAnimation"), kaNone);
    SetOrdProp(theme, GetPropInfo(theme, "Active"), 1);
    EXPECT_EQ(theme->BlendValue(), 150);
    EXPECT_EQ(theme->BorderIcons(), (TTeBorderIcons{kbiClose, kbiHelp}));
    EXPECT_EQ(theme->ShowAnimation(), kaNone);
    EXPECT_TRUE(theme->Active());
    delete form;
}

// ---- Themed controls ----------------------------------------------------------------

struct ThemedCase {
    const char* Name;
    std::function<TComponent*(TComponent* Owner)> Make;
};

class ThemedControls : public testing::TestWithParam<ThemedCase> {};

TEST_P(ThemedControls, PublishThemeEngineAndForgetAnEngineThatGoes) {
    auto* form = Create<TForm>(nullptr, 0);
    TComponent* control = GetParam().Make(form);
    // The engine gets no owner, so the test can delete it while the control still refers to it.
    auto* engine = Create<TTeThemeEngine>(nullptr);
    const TPropInfo* prop = GetPropInfo(control, "themeengine");
    // ASSERT leaves the test here, because the calls below need a valid property.
    ASSERT_NE(prop, nullptr);
    SetObjectProp(control, prop, engine);
    EXPECT_EQ(GetObjectProp(control, prop), engine);
    // A form is a component but not a theme engine, so the setter must refuse it by the property's
    // class.
    EXPECT_THROW(SetObjectProp(control, prop, form), EConvertError);
    delete engine;
    // The control must have dropped its reference when the engine was destroyed; otherwise this
    // would return a dangling pointer.
    EXPECT_EQ(GetObjectProp(control, prop), nullptr);
    delete form;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ThemedControls,
    testing::Values(ThemedCase{"CheckBox", [](TComponent* o) { return Create<TTeThemeCheckBox>(o); }},
                    ThemedCase{"GroupBox", [](TComponent* o) { return Create<TTeThemeGroupBox>(o); }},
                    ThemedCase{"TabSheet", [](TComponent* o) { return Create<TKsCustomTabSheet>(o); }},
                    ThemedCase{"TabControl", [](TComponent* o) { return Create<TKsCustomTabControl>(o); }},
                    ThemedCase{"ThemeForm", [](TComponent* o) { return Create<TTeThemeForm>(o); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TabControl, HasOneActivePageOrNone) {
    auto* form = Create<TForm>(nullptr, 0);
    auto* tabs = Create<TKsCustomTabControl>(form);
    tabs->SetParent(form);
    TKsCustomTabSheet* pages[3];
    // The loop variable is a reference to the array's pointer, so the assignment fills pages
    // itself; the checks below rely on that.
    for (auto*& page : pages) {
        page = Create<TKsCustomTabSheet>(form);
        page->SetTabControl(tabs);
    }
    EXPECT_EQ(tabs->PageCount(), 3);
    EXPECT_EQ(pages[2]->Parent(), tabs);
    // Attaching pages does not activate one: the control starts with no active page, which the
    // index reports as -1.
    EXPECT_EQ(tabs->ActivePage(), nullptr);
    EXPECT_EQ(tabs->ActivePageIndex(), -1);

    tabs->SetActivePageIndex(1);
    EXPECT_EQ(tabs->ActivePage(), pages[1]);
    EXPECT_TRUE(pages[1]->Visible());
    EXPECT_FALSE(pages[0]->Visible());
    EXPECT_FALSE(pages[2]->Visible());

    // With three pages the valid indexes are 0 to 2, so 3 is the first one past the end. It
    // selects no page and hides the one that was active.
    tabs->SetActivePageIndex(3);
    EXPECT_EQ(tabs->ActivePage(), nullptr);
    EXPECT_FALSE(pages[1]->Visible());

    tabs->SetActivePage(pages[2]);
    // Deleting the active page must both detach it and clear the selection; no neighbour takes its
    // place, and the count falls from 3 to 2.
    delete pages[2];
    EXPECT_EQ(tabs->ActivePageIndex(), -1) << "the active page went";
    EXPECT_EQ(tabs->PageCount(), 2);
    delete form;
}

TEST(ThemeEngine, OwnsItsThemeAndCountsLoaded) {
    auto* engine = Create<TTeThemeEngine>(nullptr);
    engine->SetTheme(new TTeThemeXP());
    engine->SetTheme(new TTeThemeLuna());  // the XP theme is freed
    // The check goes by run-time class, since Theme() does not tell by its type which theme is
    // installed.
    EXPECT_TRUE(engine->Theme()->InheritsFrom(&TTeThemeLuna::ClassRecord));
    engine->Loaded();
    EXPECT_EQ(engine->LoadedCount(), 1);
    delete engine;
}

}  // namespace
