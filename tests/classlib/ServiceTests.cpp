// Services of the class library: colours, the clipboard, the open dialog and the host
// folder of the system-call table.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "ClassLibSupport.h"
#include "classlib/ClassLib.h"

using namespace classlib;

namespace {

// One row of the colour table: a class-library colour and the COLORREF that ColorToRGB has to give
// for it.
struct ColorCase {
    TColor Color;
    COLORREF Expected;
};

class Colors : public testing::TestWithParam<ColorCase> {};

// A system colour has its high bit set and carries the system index in its low byte, so
// clHotLight, 0x8000001A, resolves to GetSysColor(26). A colour with a zero high byte, such as
// 0x00B99D7F, is already an RGB value and comes back unchanged.
TEST_P(Colors, ColorToRGBResolvesSystemColoursAndKeepsRGB) { EXPECT_EQ(ColorToRGB(GetParam().Color), GetParam().Expected); }

// The expected values are read from the running system when the suite is registered, not written
// as constants, so the rows hold under whatever colour scheme the machine uses.
INSTANTIATE_TEST_SUITE_P(Values, Colors,
                         testing::Values(ColorCase{clBtnFace, GetSysColor(COLOR_BTNFACE)},
                                         ColorCase{clHotLight, GetSysColor(26)},
                                         ColorCase{clGrayText, GetSysColor(COLOR_GRAYTEXT)},
                                         ColorCase{cl3DDkShadow, GetSysColor(COLOR_3DDKSHADOW)},
                                         ColorCase{clHighlightText, GetSysColor(COLOR_HIGHLIGHTTEXT)},
                                         ColorCase{clBlue, RGB(0, 0, 255)}, ColorCase{0x00B99D7F, 0x00B99D7F},
                                         ColorCase{clBlack, 0}));

// System colours are 0x80000000 plus the Windows index: COLOR_GRAYTEXT is 17, which gives
// 0x80000011. Plain colours follow the COLORREF byte order with blue highest, hence 0x00FF0000 for
// clBlue.
TEST(ColorConstants, HaveTheClassLibrarysValues) {
    EXPECT_EQ(clGrayText, 0x80000011u);
    EXPECT_EQ(cl3DDkShadow, 0x80000015u);
    EXPECT_EQ(clBtnShadow, 0x80000010u);
    EXPECT_EQ(clWindow, 0x80000005u);
    EXPECT_EQ(clWindowText, 0x80000008u);
    EXPECT_EQ(clHotLight, 0x8000001Au);
    EXPECT_EQ(clBlue, 0x00FF0000u);
    // The last two values are message numbers, not colours.
    EXPECT_EQ(CM_SHOWINGCHANGED, 0xB019u);
    EXPECT_EQ(CN_BASE, 0xBC00u);
}

// ---- Clipboard ----------------------------------------------------------------------

TEST(ClipboardText, RoundTripsAndReadsEmptyWithoutText) {
    Clipboard()->SetAsText("Hello\r\nWorld");
    EXPECT_EQ(Clipboard()->AsText(), "Hello\r\nWorld");
    Clipboard()->SetAsText("");
    EXPECT_EQ(Clipboard()->AsText(), "");
    // Emptying the clipboard through the system leaves it without a text format, unlike the empty
    // text stored above. It has to be closed again before AsText, which opens it for itself.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "");
}

// The clipboard can be open for one window at a time, so a second thread holds it while this one
// tries to read and then to write. Both attempts must end in an Exception with the same message.
TEST(ClipboardText, RaisesWhenAnotherWindowHoldsTheClipboard) {
    // Both events are manual-reset and stay signalled, so it doesn't matter whether the waiting
    // thread arrives before or after the signal.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        // The window is created and destroyed on the holder thread, because a window can be
        // destroyed only by the thread that made it.
        HWND w = CreateWindowExA(0, "STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        OpenClipboard(w);
        // Signalled after the clipboard has been opened, so the main thread doesn't try while it
        // is still free.
        SetEvent(opened);
        WaitForSingleObject(release, 10000);
        CloseClipboard();
        DestroyWindow(w);
    });
    WaitForSingleObject(opened, 10000);
    // The first pass reads and the second writes.
    for (int write = 0; write < 2; ++write) {
        try {
            if (write)
                Clipboard()->SetAsText("x");
            else
                Clipboard()->AsText();
            ADD_FAILURE() << "no exception, write " << write;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Cannot open clipboard");
        }
    }
    // The holder must be released before the join, or the join would last until the holder's
    // ten-second wait runs out.
    SetEvent(release);
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    Clipboard()->SetAsText("free again");
    EXPECT_EQ(Clipboard()->AsText(), "free again");
}

// ---- Open dialog --------------------------------------------------------------------

class TTaskDialog : public TOpenDialog {
    // Takes the place of the modal call: it notes what Execute passes down and answers at once, so
    // no dialog appears and the test can look at the record afterwards.
    CLASSLIB_CLASS(TTaskDialog, TOpenDialog)
    using TOpenDialog::TOpenDialog;
    TOpenFileNameFunc Function = nullptr;
    OPENFILENAMEA Record{};
    std::string Filter0;
    const char* Choose = nullptr;

protected:
    bool TaskModalDialog(TOpenFileNameFunc DialogFunction, OPENFILENAMEA& DialogData) override {
        Function = DialogFunction;
        // This copies the structure but not the texts its pointers refer to, so the filter text is
        // taken separately while the call is still running.
        Record = DialogData;
        // The length is given because the filter holds embedded nulls. With the test's filter, 11
        // + 6 + 4 characters for the first three parts and 3 for the last pattern make 24, which
        // stops just before the closing nulls.
        Filter0.assign(DialogData.lpstrFilter, 24);
        // A null Choose plays the user pressing Cancel.
        if (!Choose) return false;
        // Writes the chosen name where the system dialog would put it, cut to the buffer size with
        // the terminating null included.
        lstrcpynA(DialogData.lpstrFile, Choose, static_cast<int>(DialogData.nMaxFile));
        return true;
    }
};

DEFINE_CLASS(TTaskDialog)

TEST(OpenDialog, ExecuteReachesTaskModalDialogWithTheSystemFunctionAndTheHookInTheRecord) {
    auto* dialog = Create<TTaskDialog>(nullptr);
    dialog->Filter = "Text files|*.txt|All|*.*";
    dialog->FileName = "start.txt";
    dialog->Choose = "C:\\chosen.txt";
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->Function, SystemCalls.GetOpenFileNameA);
    HMODULE home = nullptr;
    // Finds the module that contains the function's address. The reference count is left alone, so
    // nothing has to be freed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(SystemCalls.GetOpenFileNameA), &home);
    EXPECT_EQ(home, GetModuleHandleA(nullptr)) << "the module's own stand-in, which loads comdlg32 to run";
    EXPECT_EQ(dialog->Record.lStructSize, sizeof(OPENFILENAMEA));
    EXPECT_EQ(dialog->Record.lpfnHook, &OpenDialogHookProc);
    // Windows calls lpfnHook only when OFN_ENABLEHOOK is set, and OFN_EXPLORER makes the hook
    // receive WM_NOTIFY messages such as CDN_INITDONE.
    EXPECT_TRUE(dialog->Record.Flags & OFN_ENABLEHOOK);
    EXPECT_TRUE(dialog->Record.Flags & OFN_EXPLORER);
    EXPECT_EQ(dialog->Filter0, std::string("Text files\0*.txt\0All\0*.*\0\0", 24));
    EXPECT_EQ(dialog->FileName, "C:\\chosen.txt");

    // The same object runs again, so the name chosen in the first run is what the cancelled run
    // has to keep.
    dialog->Choose = nullptr;
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->FileName, "C:\\chosen.txt") << "a cancelled dialog keeps the name";
    delete dialog;
}

// The system's dialog, replaced: a real window is "the dialog", its child the hook's
// window, and CDN_INITDONE reaches the class library's own hook.
HWND FakeDialog = nullptr;
// Calls the hook synchronously, as the system does once its dialog is laid out, then returns FALSE
// so that Execute reports a cancel. The dialog window is left alive for the test to measure and
// destroy.
BOOL WINAPI FakeGetOpenFileName(LPOPENFILENAMEA ofn) {
    FakeDialog = CreateWindowExA(0, "STATIC", "dialog", WS_POPUP, 5, 5, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // In an Explorer-style dialog the hook receives a child window, not the dialog itself. The
    // child here is 10 by 10, so moving it instead of its parent would leave the measured position
    // wrong.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, FakeDialog, nullptr, nullptr, nullptr);
    OFNOTIFYA notify{};
    notify.hdr.hwndFrom = FakeDialog;
    notify.hdr.code = CDN_INITDONE;
    notify.lpOFN = ofn;
    ofn->lpfnHook(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    return FALSE;
}

TEST(OpenDialog, TheLibrarysHookCentresTheDialogOnThePrimaryScreenAtInitDone) {
    TSystemCallsScope scope;
    SystemCalls.GetOpenFileNameA = &FakeGetOpenFileName;
    auto* dialog = Create<TOpenDialog>(nullptr);
    dialog->FileName = "kept.txt";
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->FileName, "kept.txt");
    RECT r;
    GetWindowRect(FakeDialog, &r);
    // The window starts at 5,5 with a size of 300 by 200. On a screen 1920 pixels wide, the
    // expected left edge is (1920 - 300) / 2 = 810.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 200) / 2);
    DestroyWindow(FakeDialog);
    delete dialog;
}

// Callback for EnumWindows: returning TRUE goes on to the next window, FALSE ends the search with
// the handle stored through the parameter. The process check passes over dialogs of other
// programs, and #32770 is the window class of system dialogs.
BOOL CALLBACK FindOwnDialog(HWND w, LPARAM found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof(cls));
    if (pid != GetCurrentProcessId() || std::string(cls) != "#32770" || !IsWindowVisible(w)) return TRUE;
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
}

// The real system dialog, cancelled by a helper thread once it is up.
TEST(OpenDialog, TheSystemDialogRunsWithTheLibrarysHookAndCancels) {
    RECT shown{};
    bool found = false;
    // An earlier test leaves the handle of a destroyed window here, and the helper thread takes a
    // non-null value as a candidate.
    FakeDialog = nullptr;
    // Execute blocks this thread in the dialog's modal loop, so another thread has to look for the
    // window. It tries 200 times at 50 ms, about ten seconds.
    std::thread closer([&] {
        for (int i = 0; i < 200 && !found; ++i) {
            Sleep(50);
            EnumWindows(FindOwnDialog,
                reinterpret_cast<LPARAM>(&FakeDialog));
            if (FakeDialog && IsWindowVisible(FakeDialog)) {
                // The position is read before the cancel is posted, while the window still exists.
                GetWindowRect(FakeDialog, &shown);
                found = true;
                PostMessageA(FakeDialog, WM_COMMAND, IDCANCEL, 0);
            }
        }
    });
    auto* dialog = Create<TOpenDialog>(nullptr);
    dialog->Title = "Pick one";
    EXPECT_FALSE(dialog->Execute());
    // After the join, shown and found can be read without a race.
    closer.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(shown.left, (GetSystemMetrics(SM_CXSCREEN) - (shown.right - shown.left)) / 2);
    EXPECT_NE(GetModuleHandleA("comdlg32.dll"), nullptr);
    delete dialog;
}

// ---- Host folder --------------------------------------------------------------------

TEST(HostFolder, IsTheExecutablesFolderUnlessTheTableNamesAnother) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string expected(exe);
    // Keeps the last backslash: "C:\bin\tests.exe" becomes "C:\bin\".
    expected.erase(expected.find_last_of('\\') + 1);
    EXPECT_EQ(HostFolder(), expected);
    TSystemCallsScope scope;
    // A folder named in the table is returned as it stands, so it is given with its closing
    // backslash here.
    SystemCalls.HostFolder = "C:\\host\\";
    EXPECT_EQ(HostFolder(), "C:\\host\\");
}

}  // namespace
