/*
 * Redirects four class library routines to replacements that skin inserted controls, centre
 * message dialogs and place open dialogs on the active window's monitor. Installing saves each
 * routine's first bytes and writes a jump over them; a replacement that needs the original goes
 * through CallThroughPatch, which lifts the jump for the length of the call. Two patches work as a
 * pair: RememberDialogMonitor stores a monitor, and OpenDialogHookReplacement uses it when the
 * dialog reports that it is initialised. The patch records are module state, and both the
 * replacements and RemoveCodePatches depend on them.
 */
#include "dialogs/Rt_formsPatches.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "classlib/SystemCalls.h"
#include "dialogs/Rt_forms.h"
#include "dialogs/Rt_formsServer.h"

using namespace classlib;

namespace Rt_forms {

// The old protection is put back even when the write failed. The flush is needed because the
// processor may still hold the old instructions, and a partial write counts as failure.
bool WriteCode(void* Address, const void* Buffer, std::size_t Size) {
    if (!Address || !Buffer || Size == 0) return false;
    DWORD oldProtect = 0;
    if (!VirtualProtect(Address, Size, PAGE_EXECUTE_READWRITE, &oldProtect)) return false;
    SIZE_T written = 0;
    BOOL ok = SystemCalls.WriteProcessMemory(GetCurrentProcess(), Address, Buffer, Size, &written);
    DWORD ignored = 0;
    VirtualProtect(Address, Size, oldProtect, &ignored);
    FlushInstructionCache(GetCurrentProcess(), Address, Size);
    return ok && written == Size;
}

// The processor adds the displacement to the address after the jump, hence PatchSize. From 0x1000
// to 0x1100 gives 0xFB; from 0x1100 back to 0x1000 gives -0x105.
std::int32_t JumpDisplacement(const void* From, const void* To) {
    // Unsigned arithmetic wraps exactly as the processor's address addition does.
    std::uintptr_t d = reinterpret_cast<std::uintptr_t>(To) -
                       (reinterpret_cast<std::uintptr_t>(From) + PatchSize);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(d));
}

bool JumpReaches(const void* From, const void* To) {
    std::int64_t d = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(To)) -
                     static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(From) + PatchSize);
    // With 32-bit addresses the displacement wraps modulo 2^32, so even a target 3 GiB away is
    // reached, although d is then above INT32_MAX.
    if constexpr (sizeof(void*) == 4) return true;
    return d >= INT32_MIN && d <= INT32_MAX;
}

// Address is cleared first and set last, so each early return leaves a record that reads as not
// installed. Target must have at least PatchSize readable bytes.
void InstallCodePatch(void* Target, const void* Replacement, TCodePatch& Patch) {
    Patch.Address = nullptr;
    if (!Target) return;
    std::memcpy(Patch.SavedBytes, Target, PatchSize);
    if (!JumpReaches(Target, Replacement)) return;
    std::uint8_t jump[PatchSize];
    // Opcode of the near relative jump; its four displacement bytes follow.
    jump[0] = 0xE9;
    std::int32_t displacement = JumpDisplacement(Target, Replacement);
    std::memcpy(jump + 1, &displacement, sizeof displacement);  // little-endian on x86
    if (WriteCode(Target, jump, PatchSize)) Patch.Address = Target;
}

bool RestoreCodePatch(const TCodePatch& Patch) {
    return Patch.Address && WriteCode(Patch.Address, Patch.SavedBytes, PatchSize);
}

// ---- The four patches -------------------------------------------------------------------

TCodePatch InsertControlPatch;
TCodePatch ShowingChangedPatch;
TCodePatch OpenDialogHookPatch;
TCodePatch DoExecutePatch;
TMessageHandler ShowingChangedHandler = nullptr;
LPOFNHOOKPROC OpenDialogHook = nullptr;
// While this is null, CenterMessageDialog passes every form on to the original handler.
TClass MessageFormClass = nullptr;
HMONITOR RememberedMonitor = nullptr;
bool PatchesInstalled = false;

namespace {

const void* Code(auto Function) { return reinterpret_cast<const void*>(Function); }
void* Target(auto Function) { return reinterpret_cast<void*>(Function); }

}  // namespace

bool IsRunningInIde() {
    char name[MAX_PATH] = {};
    SystemCalls.GetModuleFileNameA(nullptr, name, MAX_PATH);
    // Only the file name is compared, without regard to case, so a path ending in "\IDE.EXE"
    // matches.
    name[MAX_PATH - 1] = 0;  // a truncated name comes without its end
    return lstrcmpiA(ExtractFileName(name).c_str(), IdeExecutableName) == 0;
}

TMessageHandler FindMessageHandler(TClass Class) { return Class ? Class->FindOwnHandler(CM_SHOWINGCHANGED) : nullptr; }

DEFINE_CLASS(TFakeDialog)

bool TFakeDialog::TaskModalDialog(TOpenFileNameFunc, OPENFILENAMEA& DialogData) {
    // The hook is already in the record at this point. The dialog function is not called, so no
    // window opens.
    CapturedHook = DialogData.lpfnHook;
    return false;
}

LPOFNHOOKPROC CaptureOpenDialogHook() {
    std::unique_ptr<TFakeDialog> dialog(Create<TFakeDialog>(nullptr));
    dialog->Execute();
    return dialog->CapturedHook;
}

void PositionOnMonitor(HWND Window, HMONITOR Monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;  // 40
    // Without the monitor's rectangle the window would be sent to the desktop's corner.
    if (!SystemCalls.GetMonitorInfoA(Monitor, &info)) return;
    RECT window{};
    if (!SystemCalls.GetWindowRect(Window, &window)) return;
    const RECT& m = info.rcMonitor;
    // On a monitor from 1920 to 3840, a window 600 wide gets x = (5760 - 600) / 2 = 2580, which is
    // 660 from either edge.
    const int x = (m.left + m.right - (window.right - window.left)) / 2;
    const int y = (m.top + m.bottom - (window.bottom - window.top)) / 3;
    SetWindowPos(Window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLASSLIB_CALL SkinInsertedControl(TWinControl* Self, TControl* Control) {
    // False when the patch could not be lifted: nothing was inserted, so nothing to restyle.
    const bool inserted = CallThroughPatch(InsertControlPatch, Code(&SkinInsertedControl), [&] {
        TWinControl::InsertControl(Self, Control);
        return true;
    });
    if (!inserted) return;
    TServerDialog* dialog = nullptr;
    // The search starts at Control itself and climbs its parents, so it has to follow the
    // insertion. Controls outside a server dialog are left as they are.
    for (TControl* c = Control; c && !dialog; c = c->Parent()) dialog = As<TServerDialog>(c);
    if (!dialog) return;
    if (auto* frame = As<TFrame>(Control); frame && dialog->Engine && dialog->Engine->Theme())
        frame->SetColor(dialog->Engine->Theme()->GetColor(skin::TeColorFace));
    dialog->ApplySkin(Control);
}

void CLASSLIB_CALL CenterMessageDialog(TObject* Self, TMessage& Message) {
    auto* form = static_cast<TCustomForm*>(Self);
    // Only a message form being shown is handled here. Hiding one, or showing any other form, goes
    // to the original handler.
    if (form->Showing() && MessageFormClass && form->InheritsFrom(MessageFormClass)) {
        CenterOnActiveMonitor(form);
        ShowWindow(form->Handle(), ShowCommands(form->WindowState()));
        return;
    }
    CallThroughPatch(ShowingChangedPatch, Code(&CenterMessageDialog),
                     [&] { ShowingChangedHandler(Self, Message); });
}

UINT_PTR CALLBACK OpenDialogHookReplacement(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_NOTIFY && LParam &&
        reinterpret_cast<const NMHDR*>(LParam)->code == static_cast<UINT>(CDN_INITDONE)) {
        // An Explorer-style dialog gives its hook a child window; the dialog to move is that
        // window's parent.
        PositionOnMonitor(GetParent(Window), RememberedMonitor);
        return 0;
    }
    return CallThroughPatch(OpenDialogHookPatch, Code(&OpenDialogHookReplacement),
                            [&] { return OpenDialogHook(Window, Msg, WParam, LParam); });
}

bool CLASSLIB_CALL RememberDialogMonitor(TOpenDialog* Self, TOpenFileNameFunc DialogFunction) {
    // Taken before the call, because the hook needs it while the dialog runs. The patch stays
    // lifted until the dialog closes, so an open dialog started meanwhile does not change the
    // remembered monitor.
    RememberedMonitor = SystemCalls.MonitorFromWindow(SystemCalls.GetActiveWindow(), MONITOR_DEFAULTTONEAREST);
    return CallThroughPatch(DoExecutePatch, Code(&RememberDialogMonitor),
                            [&] { return TOpenDialog::DoExecute(Self, DialogFunction); });
}

void InstallCodePatches() {
    // Over a patch in place, the jump would be saved as the routine's bytes.
    if (PatchesInstalled || IsRunningInIde()) return;
    try {
        InstallCodePatch(Target(&TWinControl::InsertControl), Code(&SkinInsertedControl), InsertControlPatch);

        ShowingChangedHandler = FindMessageHandler(&TCustomForm::ClassRecord);
        if (ShowingChangedHandler) {
            InstallCodePatch(Target(ShowingChangedHandler), Code(&CenterMessageDialog), ShowingChangedPatch);
            // Made after the insertion patch: it passes through it, finds no server dialog and
            // only inserts.
            std::unique_ptr<TForm> probe(CreateMessageDialog("", mtCustom, TMsgDlgButtons{}));
            MessageFormClass = probe->ClassType();
        }

        // Done before DoExecute is patched, so that the fake dialog runs the library's own
        // routine.
        OpenDialogHook = CaptureOpenDialogHook();
        if (OpenDialogHook) {
            InstallCodePatch(Target(OpenDialogHook), Code(&OpenDialogHookReplacement), OpenDialogHookPatch);
            InstallCodePatch(Target(&TOpenDialog::DoExecute), Code(&RememberDialogMonitor), DoExecutePatch);
        }
    } catch (...) {
        // Memory exhausted part way: the patches made so far go back, or the next install
        // would save their jumps as the routines' bytes.
        PatchesInstalled = true;
        // The flag was set just to pass this function's guard. Records that were never filled have
        // no Address and are skipped.
        RemoveCodePatches();
        throw;
    }
    PatchesInstalled = true;
}

void RemoveCodePatches() {
    if (!PatchesInstalled) return;
    // A patch left in place keeps its record: its replacement still lifts it to reach the
    // routine (an empty record would have it call straight back into itself).
    bool restored = true;
    auto remove = [&](TCodePatch& Patch) {
        if (!Patch.Address) return;
        if (RestoreCodePatch(Patch))
            Patch = TCodePatch{};
        else
            restored = false;
    };
    remove(InsertControlPatch);
    if (ShowingChangedHandler) remove(ShowingChangedPatch);
    if (OpenDialogHook) remove(OpenDialogHookPatch);
    remove(DoExecutePatch);
    // One patch that stays in place keeps the flag set, which blocks a new install and lets a
    // later removal try again; the records already cleared are then skipped.
    PatchesInstalled = !restored;
}

}  // namespace Rt_forms
