// The four class-library routines patched while the plug-in is loaded: what each
// replacement does, the bytes before and after, the development environment, a
// replacement whose original raises, and writes of code bytes that fail.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FailingCodeWrites.h"
#include "ServerDialogSupport.h"
#include "dialogs/Rt_formsPatches.h"
#include "skin/TeControls.h"

using namespace classlib;
using namespace serverdialog;

namespace {

// Differs from both face colours expected below, so a kept colour can be told from a restyled one.
constexpr TColor Red = 0x0000FF;

// The routines' first bytes before the plug-in's modules ran.
struct Routine {
    const char* name;
    void* address;
    std::uint8_t before[Rt_forms::PatchSize];
};

// Filled once in the environment's SetUp. The order of the entries matters: the patch records and
// the list of replacements are matched to them by index.
std::vector<Routine>& Routines() {
    static std::vector<Routine> routines;
    return routines;
}

void* Address(auto Function) { return reinterpret_cast<void*>(Function); }

// The plug-in's modules run once for the whole program, as in the host; the routines'
// bytes are noted first.
class ModulesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        Routines() = {
            {"InsertControl", Address(&TWinControl::InsertControl), {}},
            {"CMShowingChanged", Address(TCustomForm::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED)), {}},
            {"OpenDialogHookProc", Address(&OpenDialogHookProc), {}},
            {"DoExecute", Address(&TOpenDialog::DoExecute), {}},
        };
        // Has to come before InitializeAll, which puts the jumps in; a later copy would take the
        // patched bytes for the original ones.
        for (Routine& r : Routines()) std::memcpy(r.before, r.address, Rt_forms::PatchSize);
        Modules::InitializeAll();
    }
    // Compares the whole patch area rather than the first byte, so a half-restored routine is
    // noticed too.
    void TearDown() override {
        Modules::FinalizeAll();
        for (const Routine& r : Routines())
            EXPECT_EQ(0, std::memcmp(r.address, r.before, Rt_forms::PatchSize)) << r.name << " after unload";
    }

private:
    testsupport::UnmanagedWindows unmanaged_;
};
// Registered while static objects are initialised, before the tests run; googletest owns the
// object and deletes it.
const auto* const Env = testing::AddGlobalTestEnvironment(new ModulesEnvironment);

// The patch record of each routine, in the order of Routines().
Rt_forms::TCodePatch* const Records[] = {&Rt_forms::InsertControlPatch, &Rt_forms::ShowingChangedPatch,
                                         &Rt_forms::OpenDialogHookPatch, &Rt_forms::DoExecutePatch};

// 0xE9 is the x86 jump with a 32-bit displacement. Only this byte is looked at; where the jump
// leads is for JumpTarget to say.
bool Patched(const Routine& r) { return static_cast<const std::uint8_t*>(r.address)[0] == 0xE9; }
bool Original(const Routine& r) { return std::memcmp(r.address, r.before, Rt_forms::PatchSize) == 0; }

// The displacement is signed and counts from the end of the jump, which is PatchSize bytes long: a
// jump at 0x1000 with displacement -0x20 leads to 0x1000 + PatchSize - 0x20. It starts one byte in
// and may be unaligned, so it is copied out rather than read through an integer pointer.
const void* JumpTarget(const Routine& r) {
    const auto* b = static_cast<const std::uint8_t*>(r.address);
    std::int32_t d;
    std::memcpy(&d, b + 1, sizeof d);
    return b + Rt_forms::PatchSize + d;
}

TEST(CodePatches, EveryRoutineJumpsToItsReplacementWhileLoaded) {
    ASSERT_TRUE(Rt_forms::PatchesInstalled);
    const void* replacements[] = {Address(&Rt_forms::SkinInsertedControl), Address(&Rt_forms::CenterMessageDialog),
                                  Address(&Rt_forms::OpenDialogHookReplacement),
                                  Address(&Rt_forms::RememberDialogMonitor)};
    for (std::size_t i = 0; i < Routines().size(); ++i) {
        const Routine& r = Routines()[i];
        ASSERT_NE(r.address, nullptr) << r.name;
        EXPECT_TRUE(Patched(r)) << r.name;
        EXPECT_EQ(JumpTarget(r), replacements[i]) << r.name;
    }
    EXPECT_EQ(Address(Rt_forms::OpenDialogHook), Address(&OpenDialogHookProc));
    EXPECT_EQ(Rt_forms::MessageFormClass, &TMessageForm::ClassRecord);
}

TEST(CodePatches, RemovalRestoresTheBytesAndInstallingAgainWorks) {
    // Repeated to show that a removal leaves nothing that spoils the next installation. Each round
    // ends with the patches in place, the state other tests start from.
    for (int round = 0; round < 3; ++round) {
        Rt_forms::RemoveCodePatches();
        for (const Routine& r : Routines()) EXPECT_TRUE(Original(r)) << r.name << " round " << round;
        Rt_forms::RemoveCodePatches();  // nothing left to remove
        for (const Routine& r : Routines()) EXPECT_TRUE(Original(r)) << r.name;
        Rt_forms::InstallCodePatches();
        for (const Routine& r : Routines()) EXPECT_TRUE(Patched(r)) << r.name;
    }
}

const char* ModuleFileName = "";
DWORD WINAPI FakeModuleFileName(HMODULE, LPSTR name, DWORD size) {
    lstrcpynA(name, ModuleFileName, static_cast<int>(size));
    return static_cast<DWORD>(lstrlenA(name));
}

TEST(CodePatches, NothingIsPatchedInTheDevelopmentEnvironment) {
    // The patches are in place since start-up and must go first, or the untouched bytes could not
    // be seen.
    Rt_forms::RemoveCodePatches();
    {
        TSystemCallsScope scope;
        ModuleFileName = "D:\\Tools\\Designer\\IDE.EXE";
        SystemCalls.GetModuleFileNameA = &FakeModuleFileName;
        EXPECT_TRUE(Rt_forms::IsRunningInIde());
        Rt_forms::InstallCodePatches();
        EXPECT_FALSE(Rt_forms::PatchesInstalled);
        for (const Routine& r : Routines()) EXPECT_TRUE(Original(r)) << r.name;
        Rt_forms::RemoveCodePatches();
        for (const Routine& r : Routines()) EXPECT_TRUE(Original(r)) << r.name;

        // Contains the environment's file name without being it, which must not be enough.
        ModuleFileName = "D:\\Tools\\ide.exe.bak";
        EXPECT_FALSE(Rt_forms::IsRunningInIde());
    }
    EXPECT_FALSE(Rt_forms::IsRunningInIde()) << "the test program is not the environment";
    Rt_forms::InstallCodePatches();
    EXPECT_TRUE(Rt_forms::PatchesInstalled);
}

TEST(CodePatches, AReplacementWhoseOriginalRaisesLeavesThePatchInstalled) {
    const Routine& showing = Routines()[1];
    TForm* form = Create<TForm>(nullptr, 0);
    // OnShow is called from within the original handler, which runs while its patch is lifted. The
    // exception leaves through the replacement, so the jump must be put back on that way out as
    // well as on the normal return.
    form->OnShow = [](TObject*) { throw Exception("from OnShow"); };
    EXPECT_THROW(form->Show(), Exception);
    EXPECT_TRUE(Patched(showing));
    EXPECT_EQ(JumpTarget(showing), Address(&Rt_forms::CenterMessageDialog));
    EXPECT_NE(Rt_forms::ShowingChangedPatch.Address, nullptr);
    delete form;
}

// ---- What the replacements do ----------------------------------------------------------

class TOwnMessageForm : public TMessageForm {
    CLASSLIB_CLASS(TOwnMessageForm, TMessageForm)
    using TMessageForm::TMessageForm;
};
DEFINE_CLASS(TOwnMessageForm)

// Centred on the active monitor, and shown in the window state each box has; the position
// is read from the window's normal placement, which a maximized or minimized box keeps.
TEST_P(SecondMonitor, MessageDialogsOpenCentredOnTheActiveMonitorInTheirWindowState) {
    struct Case {
        bool ownClass;  // a class derived from the message dialogs'
        TWindowState state;
    };
    const Case cases[] = {{false, wsNormal}, {false, wsMaximized}, {false, wsMinimized}, {true, wsNormal}};
    for (const Case& c : cases) {
        TForm* box = c.ownClass ? Create<TOwnMessageForm>(nullptr, 0)
                                : CreateMessageDialog("Saved.", mtInformation, TMsgDlgButtons{});
        if (c.ownClass) box->SetBounds(0, 0, 300, 120);
        const std::string what = std::string(box->ClassName()) + "/" + std::to_string(c.state);
        // Taken before the state is set, since the expected position is worked out from the normal
        // size even for a maximized or minimized box.
        const int width = box->Width(), height = box->Height();
        box->SetWindowState(c.state);
        box->Show();
        testsupport::PumpMessages();
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ASSERT_TRUE(GetWindowPlacement(box->Handle(), &placement)) << what;
        // With a monitor from 1280 to 3200, a box 300 wide starts at (1280 + 3200 - 300) / 2 =
        // 2090.
        EXPECT_EQ(placement.rcNormalPosition.left, (Second.left + Second.right - width) / 2) << what;
        EXPECT_EQ(placement.rcNormalPosition.top, (Second.top + Second.bottom - height) / 2) << what;
        EXPECT_TRUE(IsWindowVisible(box->Handle())) << what;
        EXPECT_EQ(IsZoomed(box->Handle()) != FALSE, c.state == wsMaximized) << what;
        EXPECT_EQ(IsIconic(box->Handle()) != FALSE, c.state == wsMinimized) << what;
        delete box;
    }

    // Any other form keeps the class library's own handling: centred on the primary screen.
    TForm* form = Create<TForm>(nullptr, 0);
    form->SetBounds(0, 0, 200, 100);
    form->SetPosition(poScreenCenter);
    form->Show();
    // The primary screen starts at 0, so no left edge is added as for the boxes above.
    EXPECT_EQ(form->Left(), (GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
    delete form;
}

// The system's open dialog as far as the hook sees it: a dialog window with the hook's
// child inside, told CDN_INITDONE.
RECT OpenDialogPlacedAt{};
// Counts only calls that carry a hook. Tests set it to 0 first; if it stays 0, no hook was handed
// to the system dialog.
int OpenDialogHookCalls = 0;
BOOL WINAPI FakeGetOpenFileName(LPOPENFILENAMEA ofn) {
    HWND dialog = CreateWindowExA(0, "STATIC", "Open", WS_POPUP, 10, 10, 500, 330, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    OFNOTIFYA notify{};
    notify.hdr.hwndFrom = child;
    notify.hdr.code = static_cast<UINT>(CDN_INITDONE);
    notify.lpOFN = ofn;
    if (ofn->lpfnHook) {
        ++OpenDialogHookCalls;
        // The hook gets its child window, not the dialog, so the code under test has to go to the
        // parent to move the dialog itself.
        ofn->lpfnHook(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        ofn->lpfnHook(child, WM_USER, 0, 0);  // passed on to the class library's hook
    }
    // Read after the hook has run and before the window is gone, as the test cannot ask for it
    // later.
    GetWindowRect(dialog, &OpenDialogPlacedAt);
    DestroyWindow(dialog);
    return FALSE;
}

TEST_P(SecondMonitor, AnOpenDialogOpensOnTheMonitorOfTheActiveWindow) {
    SystemCalls.GetOpenFileNameA = &FakeGetOpenFileName;
    OpenDialogHookCalls = 0;
    auto* dialog = Create<TOpenDialog>(nullptr);
    EXPECT_FALSE(dialog->Execute());
    delete dialog;
    EXPECT_EQ(OpenDialogHookCalls, 1);
    // Two replacements work together: the one for DoExecute notes the monitor before the dialog
    // exists, and the one for the hook moves the dialog there on CDN_INITDONE. Left is (1280 +
    // 3200 - 500) / 2 = 1990 and top is (1080 - 330) / 3 = 250, so the dialog is centred across
    // but sits a third of the way down the free height.
    EXPECT_EQ(Rt_forms::RememberedMonitor, monitors.Handle(1));
    EXPECT_EQ(OpenDialogPlacedAt.left, (1280 + 3200 - 500) / 2);
    EXPECT_EQ(OpenDialogPlacedAt.top, (0 + 1080 - 330) / 3);
    EXPECT_EQ(OpenDialogPlacedAt.right - OpenDialogPlacedAt.left, 500);
    for (const Routine& r : Routines()) EXPECT_TRUE(Patched(r)) << r.name;
}

// A hook of the test's own in place of the captured one: what reaches it.
struct HookCall {
    HWND window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const HookCall&) const = default;
};
std::vector<HookCall> HookCalls;
// A value unlike the 0 the replacement answers by itself, so a result passed on from the hook is
// recognisable.
constexpr UINT_PTR HookResult = 0x5A5A;
UINT_PTR CALLBACK RecordingHook(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    HookCalls.push_back({Window, Msg, WParam, LParam});
    return HookResult;
}

class CapturedHookSwap {
public:
    CapturedHookSwap() {
        HookCalls.clear();
        Rt_forms::OpenDialogHook = &RecordingHook;
    }
    // Also runs when a test stops early; later tests reach the class library's hook through this
    // pointer.
    ~CapturedHookSwap() { Rt_forms::OpenDialogHook = saved_; }

private:
    // Member initialisers run before the constructor's body, so this holds the real hook before
    // the body replaces it.
    LPOFNHOOKPROC saved_ = Rt_forms::OpenDialogHook;
};

TEST(OpenDialogHookReplacement, KeepsInitDoneAndPassesEveryOtherMessageToTheHook) {
    CapturedHookSwap swap;
    HWND dialog = CreateWindowExA(0, "STATIC", "Open", WS_POPUP, 10, 10, 500, 330, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, dialog, nullptr, nullptr, nullptr);
    NMHDR initDone{child, 0, static_cast<UINT>(CDN_INITDONE)};
    NMHDR selChange{child, 0, static_cast<UINT>(CDN_SELCHANGE)};
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool passed;
    };
    // Both notifications come as WM_NOTIFY, so the replacement must look at the code inside the
    // NMHDR. For other messages lParam is no pointer to one, and reading 0x1234 as such would
    // fail.
    const Case cases[] = {
        {WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&initDone), false},
        {WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&selChange), true},
        {WM_INITDIALOG, 0, 0x1234, true},
        {WM_USER + 5, 7, -9, true},
    };
    for (const Case& c : cases) {
        HookCalls.clear();
        // Through the class library's hook, as the system dialog calls it.
        const UINT_PTR result = OpenDialogHookProc(child, c.msg, c.wParam, c.lParam);
        // CDN_INITDONE is answered with 0 and goes no further; otherwise the hook's own result
        // must come back unchanged.
        EXPECT_EQ(result, c.passed ? HookResult : 0) << std::hex << c.msg;
        std::vector<HookCall> passed;
        if (c.passed) passed.push_back({child, c.msg, c.wParam, c.lParam});
        EXPECT_EQ(HookCalls, passed) << std::hex << c.msg;
    }
    DestroyWindow(dialog);
}

TEST(PositionOnMonitor, SumsTopAndBottomBeforeTheThirdAndTruncatesTowardZero) {
    struct Case {
        RECT monitor;
        int x, y;
    };
    // The window is 500 by 330. In the third row -1921 + 0 - 500 = -2421, and half of it truncates
    // to -1210, where rounding down would give -1211.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 710, 250},         // (1080 - 330) / 3
        {{0, 100, 1920, 1180}, 710, 316},       // (100 + 1180 - 330) / 3, not 100 + 250
        {{-1921, -200, 0, 880}, -1210, 116},    // -2421 / 2, 350 / 3
        {{-1920, -1080, 0, 0}, -1210, -470},    // -1410 / 3
    };
    for (const Case& c : cases) {
        testsupport::FakeMonitors monitors({c.monitor});
        // Starts at 3,4, which no row expects, so a window that was not moved fails.
        HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 3, 4, 500, 330, nullptr, nullptr, nullptr, nullptr);
        Rt_forms::PositionOnMonitor(w, monitors.Handle(0));
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left, c.x) << c.monitor.left << "," << c.monitor.top;
        EXPECT_EQ(r.top, c.y) << c.monitor.left << "," << c.monitor.top;
        EXPECT_EQ(r.right - r.left, 500);
        // A monitor the system does not know leaves the window where it is.
        Rt_forms::PositionOnMonitor(w, reinterpret_cast<HMONITOR>(0x1234));
        RECT same{};
        GetWindowRect(w, &same);
        EXPECT_EQ(same.left, r.left);
        DestroyWindow(w);
    }
}

TEST(SkinInsertedControl, AFrameOnAServerDialogsPanelTakesTheFaceColourOthersKeepTheirs) {
    struct Case {
        unsigned major, minor;
        TColor face;
    };
    // Version 5.0 gets a fixed colour and 5.1 the system's button face, so both sides of the
    // version choice run.
    for (const Case c : {Case{5, 0, 0x00DEEBEF}, Case{5, 1, clBtnFace}}) {
        WindowsVersion version(c.major, c.minor);
        skin::TTeThemeGroupBox* panel = nullptr;
        TTestDialog* d = MakeDialog([&](TServerDialog* self) {
            panel = Create<skin::TTeThemeGroupBox>(self);
            panel->SetParent(self);
        });
        auto* frame = Create<TFrame>(nullptr);
        frame->SetColor(Red);
        auto* label = Create<TLabel>(frame);
        label->SetParent(frame);
        label->Font()->SetColor(clGrayText);
        // The insertion under test. The frame already holds its label, so one insertion must
        // restyle the frame and what lies below it.
        frame->SetParent(panel);
        EXPECT_EQ(frame->Color(), c.face) << c.major << "." << c.minor;
        EXPECT_EQ(label->Font()->Color(), cl3DDkShadow) << "restyled below the inserted frame";

        // The same panel and frame on a plain form: the panel alone is not enough, the form it
        // stands on decides.
        TForm* plain = Create<TForm>(nullptr, 0);
        auto* panel2 = Create<skin::TTeThemeGroupBox>(plain);
        panel2->SetParent(plain);
        auto* frame2 = Create<TFrame>(nullptr);
        frame2->SetColor(Red);
        frame2->SetParent(panel2);
        EXPECT_EQ(frame2->Color(), Red);
        // The frames have no owner, so they are deleted by hand, each before the form that holds
        // it.
        delete frame2;
        delete plain;
        delete frame;
        delete d;
    }
}

TEST(TFakeDialog, CapturesTheHookWithoutShowingAnything) {
    TSystemCallsScope scope;
    OpenDialogHookCalls = 0;
    SystemCalls.GetOpenFileNameA = &FakeGetOpenFileName;
    EXPECT_EQ(Address(Rt_forms::CaptureOpenDialogHook()), Address(&OpenDialogHookProc));
    EXPECT_EQ(OpenDialogHookCalls, 0) << "the system dialog never ran";
}

TEST(FindMessageHandler, LooksOnlyInTheClassesOwnTable) {
    EXPECT_EQ(Rt_forms::FindMessageHandler(&TCustomForm::ClassRecord),
              TCustomForm::ClassRecord.FindOwnHandler(CM_SHOWINGCHANGED));
    EXPECT_NE(Rt_forms::FindMessageHandler(&TCustomForm::ClassRecord), nullptr);
    // TForm inherits the handler but has no entry of its own; a search that went on to ancestors
    // would return TCustomForm's address instead of null.
    EXPECT_EQ(Rt_forms::FindMessageHandler(&TForm::ClassRecord), nullptr) << "inherited only";
    EXPECT_EQ(Rt_forms::FindMessageHandler(nullptr), nullptr);
}

// ---- Writes of code bytes that fail ------------------------------------------------------

// No patch can be lifted: each replacement returns as its routine would having done
// nothing, instead of calling itself through the jump, and the patches stay in place.
TEST(CodePatches, AReplacementThatCannotLiftItsPatchReturnsAsIfTheRoutineDidNothing) {
    TForm* form = Create<TForm>(nullptr, 0);
    form->SetBounds(40, 40, 200, 100);
    form->HandleNeeded();
    // A server dialog, which the insertion's theme steps would restyle wherever it went.
    TTestDialog* inner = MakeDialog(nullptr);
    auto* gray = Create<TLabel>(inner);
    // Done before writes fail, since this insertion goes through the patched routine itself and
    // would otherwise do nothing.
    gray->SetParent(inner);
    gray->Font()->SetColor(clGrayText);
    auto* open = Create<TOpenDialog>(nullptr);
    {
        testsupport::FailingCodeWrites failing;
        CapturedHookSwap swap;
        OpenDialogHookCalls = 0;
        SystemCalls.GetOpenFileNameA = &FakeGetOpenFileName;

        inner->SetParent(form);  // no insertion, and so no theme steps
        EXPECT_EQ(form->ControlCount(), 0);
        EXPECT_EQ(inner->Parent(), nullptr);
        EXPECT_EQ(gray->Font()->Color(), clGrayText);
        form->Show();  // the showing handler does nothing
        EXPECT_FALSE(IsWindowVisible(form->Handle()));
        // Zero tells the system dialog to handle the message itself, as a hook with nothing to do
        // would.
        EXPECT_EQ(OpenDialogHookProc(form->Handle(), WM_USER, 1, 2), 0u);
        EXPECT_TRUE(HookCalls.empty());
        EXPECT_FALSE(open->Execute());
        EXPECT_EQ(OpenDialogHookCalls, 0) << "the system dialog never ran";

        for (std::size_t i = 0; i < Routines().size(); ++i) {
            EXPECT_TRUE(Patched(Routines()[i])) << Routines()[i].name;
            // The record must keep the address, or the jump still in the code could not be found
            // and removed later.
            EXPECT_EQ(Records[i]->Address, Routines()[i].address) << Routines()[i].name;
        }
    }
    auto* label = Create<TLabel>(nullptr);
    label->SetParent(form);
    EXPECT_EQ(label->Parent(), form) << "calls go through once writes work";
    delete open;
    delete inner;
    delete form;
}

// A removal that cannot write keeps the records, so that replacements still reach their
// routines' bytes and a later removal can put them back.
TEST(CodePatches, ARemovalThatCannotWriteKeepsThePatchesForTheNextOne) {
    TForm* form = Create<TForm>(nullptr, 0);
    auto* label = Create<TLabel>(nullptr);
    {
        testsupport::FailingCodeWrites failing;
        Rt_forms::RemoveCodePatches();
        EXPECT_TRUE(Rt_forms::PatchesInstalled);
        // Saving the bytes again here would store the jump as the original code, and the routines
        // could no longer be restored. The loop checks SavedBytes for that.
        Rt_forms::InstallCodePatches();  // over the patches in place: nothing
        for (std::size_t i = 0; i < Routines().size(); ++i) {
            const Routine& r = Routines()[i];
            EXPECT_TRUE(Patched(r)) << r.name;
            EXPECT_EQ(Records[i]->Address, r.address) << r.name;
            EXPECT_EQ(0, std::memcmp(Records[i]->SavedBytes, r.before, Rt_forms::PatchSize)) << r.name;
        }
        label->SetParent(form);  // the replacement still cannot lift its patch, and does nothing
        EXPECT_EQ(label->Parent(), nullptr);
    }
    // The same call succeeds once writes work again, from the records that were kept.
    Rt_forms::RemoveCodePatches();
    EXPECT_FALSE(Rt_forms::PatchesInstalled);
    for (const Routine& r : Routines()) EXPECT_TRUE(Original(r)) << r.name;
    // Leaves the patches installed for later tests and for the teardown.
    Rt_forms::InstallCodePatches();
    for (const Routine& r : Routines()) EXPECT_TRUE(Patched(r)) << r.name;
    delete label;
    delete form;
}

}  // namespace
