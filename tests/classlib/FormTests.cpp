// Forms on real windows: showing through CM_SHOWINGCHANGED, window states, screen
// centring, message dialogs, the monitor lookup, exceptions in handlers, and the
// routines that other code may overwrite with a jump.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ClassLibSupport.h"
#include "FakeMonitors.h"
#include "classlib/ClassLib.h"

using namespace classlib;

namespace {

// Keeps a log of the form state at each DoShow, and can be told to throw while it handles WM_USER.
// The show test reads the log; the exception test sets the flag.
class TShowProbe : public TForm {
    CLASSLIB_CLASS(TShowProbe, TForm)
    using TForm::TForm;
    std::vector<std::string> Log;
    // Off by default, so WM_USER does nothing unless a test asks for the failure.
    bool FailInHandler = false;

protected:
    void DoShow() override {
        // The state is read before the inherited call, so the entry tells whether fsShowing was
        // already set on entry to DoShow.
        Log.push_back(FormState().Contains(fsShowing) ? "DoShow showing" : "DoShow");
        inherited::DoShow();
    }
    void WMUser(TMessage& Message) {
        // Where this ends up depends on the sender: through the window it reaches
        // Application()->OnException, through Perform it reaches the caller.
        if (FailInHandler) throw Exception("handler failed");
    }
};

// WMUser is not virtual and nothing calls it by name; this entry is what ties it to WM_USER.
BEGIN_MESSAGE_TABLE(TShowProbe)
    MESSAGE_METHOD(WM_USER, WMUser)
END_MESSAGE_TABLE(TShowProbe)

TEST(FormShowing, ShowSendsShowingChangedWhichRunsDoShowAndShowsTheWindow) {
    auto* form = Create<TShowProbe>(nullptr, 0);
    EXPECT_FALSE(form->Visible());
    // This has to be asked before the first call of Handle(), which makes the window on demand.
    EXPECT_FALSE(form->HandleAllocated()) << "nothing is made before it is needed";
    form->Show();
    // One entry proves that DoShow ran once and inside the fsShowing phase; the next check proves
    // that the flag is cleared again afterwards.
    EXPECT_EQ(form->Log, (std::vector<std::string>{"DoShow showing"}));
    EXPECT_FALSE(form->FormState().Contains(fsShowing));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(form->Showing());
    form->Hide();
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    // SendMessageA returns only when the close has been handled, so the window can be checked at
    // once.
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(form->Handle())) << "closing hides; the window stays with its form";
    delete form;
}

// A window state, the show command it must map to, and what the system must then report about the
// window.
struct StateCase {
    TWindowState State;
    int Command;
    BOOL Zoomed, Iconic;
};

class FormWindowStates : public testing::TestWithParam<StateCase> {};

TEST_P(FormWindowStates, ShowTheWindowWithTheStatesCommand) {
    EXPECT_EQ(TCustomForm::ShowCommand(GetParam().State), GetParam().Command);
    auto* form = Create<TForm>(nullptr, 0);
    // Set before Show, so the first appearance of the window already has to use the state's
    // command.
    form->SetWindowState(GetParam().State);
    form->Show();
    testsupport::PumpMessages();
    EXPECT_EQ(IsZoomed(form->Handle()), GetParam().Zoomed);
    EXPECT_EQ(IsIconic(form->Handle()), GetParam().Iconic);
    delete form;
}

// SW_SHOWMINNOACTIVE minimizes without activating the window, so the minimized case expects an
// iconic window that is not zoomed.
INSTANTIATE_TEST_SUITE_P(States, FormWindowStates,
                         testing::Values(StateCase{wsNormal, SW_SHOWNORMAL, FALSE, FALSE},
                                         StateCase{wsMinimized, SW_SHOWMINNOACTIVE, FALSE, TRUE},
                                         StateCase{wsMaximized, SW_SHOWMAXIMIZED, TRUE, FALSE}));

// poScreenCenter means the primary screen, whatever monitor is active.
TEST(FormShowing, ScreenCenterCentresOnThePrimaryScreenAndDesignedKeepsItsPlace) {
    // The faked primary monitor gets the real screen size, so the expected centre holds at
    // whatever resolution the test runs.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    testsupport::FakeMonitors monitors({{0, 0, sw, sh}, {-1920, 0, 0, 1080}});
    auto* centred = Create<TForm>(nullptr, 0);
    // Spans -1500 to -1200, wholly on the second monitor. Centring on the form's own monitor would
    // therefore give a negative Left and fail below.
    centred->SetBounds(-1500, 100, 300, 200);
    centred->SetPosition(poScreenCenter);
    centred->Show();
    // On a 1920 by 1080 screen this is (1920 - 300) / 2 = 810 and (1080 - 200) / 2 = 440.
    EXPECT_EQ(centred->Left(), (sw - 300) / 2);
    EXPECT_EQ(centred->Top(), (sh - 200) / 2);

    // No SetPosition here, so this checks the position setting that a new form starts with.
    auto* designed = Create<TForm>(nullptr, 0);
    designed->SetBounds(50, 60, 300, 200);
    designed->Show();
    RECT r;
    GetWindowRect(designed->Handle(), &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    delete centred;
    delete designed;
}

TEST(FormBounds, TheClientAreaIsTheWindowWithoutItsFrame) {
    auto* form = Create<TForm>(nullptr, 0);
    form->SetBounds(10, 10, 300, 200);
    RECT window;
    // Handle() makes the window without showing it, which is enough to measure the frame.
    GetWindowRect(form->Handle(), &window);
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(form->Width(), 300);
    // A client rectangle starts at 0, 0, so its right edge is also its width.
    EXPECT_EQ(form->ClientWidth(), client.right);
    EXPECT_LT(form->ClientWidth(), 300);
    form->SetClientWidth(250);
    // The rectangle is a snapshot and has to be read again after the resize.
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, 250);
    delete form;
}

// ---- Message dialogs ----------------------------------------------------------------

TEST(MessageDialog, HasAFormClassOfItsOwnAndOpensCentredOnThePrimaryScreen) {
    TForm* dialog = CreateMessageDialog("Something happened", mtCustom, {});
    EXPECT_TRUE(dialog->InheritsFrom(&TMessageForm::ClassRecord));
    EXPECT_NE(dialog->ClassType(), &TForm::ClassRecord);
    EXPECT_EQ(dialog->Owner(), nullptr);
    EXPECT_EQ(dialog->BorderStyle(), bsDialog);
    EXPECT_EQ(dialog->Position(), poScreenCenter);
    EXPECT_FALSE(dialog->HandleAllocated()) << "made without a window";
    // Asserted rather than expected, because the next line reaches into the first control.
    ASSERT_EQ(dialog->ControlCount(), 1);
    EXPECT_EQ(dialog->Controls(0)->Caption(), "Something happened");

    dialog->Show();
    RECT r;
    GetWindowRect(dialog->Handle(), &r);
    // The dialog picks its own size, so the expected place is worked out from the window's actual
    // rectangle.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
    delete dialog;

    // This combination raises instead of returning a form, so there is nothing to delete.
    EXPECT_THROW(CreateMessageDialog("x", mtError, {mbOK}), EInvalidOperation);
}

// ---- Monitors -----------------------------------------------------------------------

TEST(ScreenMonitors, AreAskedFromTheSystemCallsAndTakeTheNearestMonitor) {
    auto* form = Create<TForm>(nullptr, 0);
    form->SetBounds(-1500, 100, 300, 200);
    // The window is a real one and is made before the monitors are faked; only the monitor lookup
    // below sees the fakes.
    form->HandleNeeded();
    {
        // The fakes last until the end of this block, so the lookup after it meets the real
        // system.
        testsupport::FakeMonitors monitors({{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}});
        TMonitor* monitor = Screen()->MonitorFromWindow(form->Handle());
        ASSERT_NE(monitor, nullptr);
        // The call above names no default, so this pins down the one that MonitorFromWindow uses
        // by itself.
        EXPECT_EQ(monitors.LastFlags(), static_cast<DWORD>(MONITOR_DEFAULTTONEAREST));
        // Index 1 is the second rectangle in the list, which holds the whole form from -1500 to
        // -1200.
        EXPECT_EQ(monitor->Handle(), monitors.Handle(1));
        RECT bounds = monitor->BoundsRect();
        EXPECT_EQ(bounds.left, -1920);
        EXPECT_EQ(bounds.right, 0);
        EXPECT_FALSE(monitor->Primary());
        EXPECT_EQ(Screen()->MonitorFromWindow(form->Handle()), monitor) << "one object per monitor";
        EXPECT_TRUE(Screen()->MonitorFromPoint(TPoint{100, 100})->Primary());
        // 5000 lies to the right of both monitors. With mdNull a miss gives a null pointer, so
        // such callers must check the result.
        EXPECT_EQ(Screen()->MonitorFromPoint(TPoint{5000, 100}, mdNull), nullptr);
    }
    // The real system again: one monitor that holds the primary screen.
    TMonitor* real = Screen()->MonitorFromWindow(form->Handle());
    ASSERT_NE(real, nullptr);
    // The monitor objects built from the fakes must not be handed out once the fakes are gone.
    EXPECT_EQ(real->BoundsRect().right - real->BoundsRect().left, GetSystemMetrics(SM_CXSCREEN));
    delete form;
}

// ---- Exceptions ---------------------------------------------------------------------

TEST(ApplicationExceptions, AnExceptionInAWindowsHandlerGoesToTheApplicationsHandler) {
    auto* form = Create<TShowProbe>(nullptr, 0);
    form->FailInHandler = true;
    std::vector<std::string> reported;
    // The lambda refers to locals of this test, so it must be taken off the application before the
    // test ends.
    Application()->OnException = [&](TObject* sender, const std::exception& e) {
        reported.push_back(std::string(sender == form ? "form: " : "other: ") + e.what());
    };
    // This returns normally although the handler throws: the exception is caught before it can
    // leave the window procedure and cross system code.
    SendMessageA(form->Handle(), WM_USER, 0, 0);
    Application()->OnException = nullptr;
    EXPECT_EQ(reported, (std::vector<std::string>{"form: handler failed"}));
    EXPECT_THROW(form->Perform(WM_USER, 0, 0), Exception) << "Perform passes it on to its caller";
    delete form;
}

// ---- Patchable routines -------------------------------------------------------------

// Overwrites the first 5 bytes of a routine with a jump, as code that patches the class
// library does, and puts them back.
class JumpPatch {
public:
    // The target must be at least 5 bytes long, and no thread may be running those bytes while
    // they change.
    JumpPatch(void* target, void* replacement) : target_(static_cast<unsigned char*>(target)) {
        std::memcpy(saved_, target_, 5);
        unsigned char jump[5] = {0xE9};
        // The jump counts from its own end. With a target at 0x1000 and a replacement at 0x2000
        // the displacement is 0x2000 - 0x1005 = 0xFFB. It is only 32 bits wide, so in a 64-bit
        // process both routines must lie within 2 GB of each other.
        auto displacement = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(replacement) -
                                                      (reinterpret_cast<std::intptr_t>(target_) + 5));
        std::memcpy(jump + 1, &displacement, 4);
        Write(jump);
    }
    // Undoes the patch at the end of the scope, also when an exception leaves it.
    ~JumpPatch() { Write(saved_); }

private:
    void Write(const unsigned char* bytes) {
        DWORD old;
        // Code pages are normally not writable, so the protection is opened for the copy and then
        // put back.
        VirtualProtect(target_, 5, PAGE_EXECUTE_READWRITE, &old);
        std::memcpy(target_, bytes, 5);
        VirtualProtect(target_, 5, old, &old);
        // Keeps the processor from running stale copies of the old bytes.
        FlushInstructionCache(GetCurrentProcess(), target_, 5);
    }
    unsigned char* target_;
    unsigned char saved_[5];
};

// The replacements are free functions without an object to count in, so they share this counter;
// the test clears it first.
int ReplacementCalls = 0;

// A replacement takes over the caller's registers and stack as they are. Calling convention,
// parameters and result must therefore match the target, with the object as an explicit first
// parameter.
void CLASSLIB_CALL InsertControlReplacement(TWinControl*, TControl*) { ++ReplacementCalls; }
void CLASSLIB_CALL ShowingChangedReplacement(TObject*, TMessage&) { ++ReplacementCalls; }
bool CLASSLIB_CALL DoExecuteReplacement(TOpenDialog*, TOpenFileNameFunc) {
    ++ReplacementCalls;
    return false;
}
UINT_PTR CALLBACK HookReplacement(HWND, UINT, WPARAM, LPARAM) {
    ++ReplacementCalls;
    return 0;
}

// Keeps the record that the open dialog prepares, without showing anything.
class TRecordDialog : public TOpenDialog {
    CLASSLIB_CLASS(TRecordDialog, TOpenDialog)
    using TOpenDialog::TOpenDialog;
    OPENFILENAMEA Record{};

protected:
    // Copies the record, since the reference is only known to be good during the call, and returns
    // false as a cancelled dialog would.
    bool TaskModalDialog(TOpenFileNameFunc, OPENFILENAMEA& DialogData) override {
        Record = DialogData;
        return false;
    }
};

DEFINE_CLASS(TRecordDialog)

struct PatchCase {
    // Becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* Name;
    void* Target;
    void* Replacement;
    std::function<void()> Run;  // a use of the class library that reaches the target
};

class PatchableRoutines : public testing::TestWithParam<PatchCase> {};

TEST_P(PatchableRoutines, EveryCallRunsTheirFirstFiveBytes) {
    ReplacementCalls = 0;
    {
        JumpPatch patch(GetParam().Target, GetParam().Replacement);
        GetParam().Run();
    }
    // A call that was inlined or that went round the routine's address would leave the count at 0.
    EXPECT_EQ(ReplacementCalls, 1);
    GetParam().Run();  // restored: the routine itself again
    EXPECT_EQ(ReplacementCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Routines, PatchableRoutines,
    testing::Values(
        PatchCase{"InsertControl", reinterpret_cast<void*>(&TWinControl::InsertControl),
                  reinterpret_cast<void*>(&InsertControlReplacement),
                  [] {
                      auto* form = Create<TForm>(nullptr, 0);
                      auto* label = Create<TLabel>(form);
                      // While patched, the label never joins the form's controls, but the form
                      // still owns it and frees it.
                      label->SetParent(form);
                      delete form;
                  }},
        PatchCase{"ShowingChanged", reinterpret_cast<void*>(&TCustomForm::CMShowingChanged),
                  reinterpret_cast<void*>(&ShowingChangedReplacement),
                  [] {
                      TForm* dialog = CreateMessageDialog("", mtCustom, {});
                      dialog->Show();
                      delete dialog;
                  }},
        PatchCase{"DoExecute", reinterpret_cast<void*>(&TOpenDialog::DoExecute),
                  reinterpret_cast<void*>(&DoExecuteReplacement),
                  [] {
                      auto* dialog = Create<TRecordDialog>(nullptr);
                      // In the restored run the real DoExecute ends in TRecordDialog's override,
                      // so no dialog opens and the test does not wait for a user.
                      dialog->Execute();
                      delete dialog;
                  }},
        PatchCase{"OpenDialogHook", reinterpret_cast<void*>(&OpenDialogHookProc),
                  reinterpret_cast<void*>(&HookReplacement),
                  [] {
                      auto* dialog = Create<TRecordDialog>(nullptr);
                      dialog->Execute();
                      // Calls the hook through the pointer that Execute put in the record, so the
                      // patch must also catch indirect calls.
                      dialog->Record.lpfnHook(nullptr, WM_USER, 0, 0);
                      delete dialog;
                  }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
