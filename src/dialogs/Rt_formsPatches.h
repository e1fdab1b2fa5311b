// In-memory code patches of the dialog module: a 5-byte relative jump written over the first
// bytes of a routine, and the original bytes kept to put back. No other code writes code bytes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "classlib/Dialogs.h"

namespace Rt_forms {

constexpr std::size_t PatchSize = 5;

struct TCodePatch {
    void* Address = nullptr;  // the patched routine; empty while not installed
    std::uint8_t SavedBytes[PatchSize] = {};
};

// Writes Size bytes into the process's own code: the page is made writable for the write, its
// protection restored and the instruction cache flushed. True only when every byte was written.
bool WriteCode(void* Address, const void* Buffer, std::size_t Size);

// To - (From + 5), as the jump's signed 32-bit displacement (wrapping, as the processor adds it).
std::int32_t JumpDisplacement(const void* From, const void* To);

// Whether a 5-byte relative jump at From reaches To. Always so in a 32-bit address space; on
// x86_64 only within +-2 GiB, which holds for a replacement in the same module.
bool JumpReaches(const void* From, const void* To);

// Saves Target's first bytes into Patch and writes the jump to Replacement. Patch.Address is
// Target on success, empty when the write failed or the jump would not reach.
void InstallCodePatch(void* Target, const void* Replacement, TCodePatch& Patch);

// Puts the saved bytes back when the patch was installed; Address keeps its value. True only
// when the bytes were written back.
bool RestoreCodePatch(const TCodePatch& Patch);

// Calls the original routine from its replacement: lifts the patch, calls, and installs the
// patch again afterwards, also when the call throws. A failed re-install leaves the routine
// unpatched from then on (the record's Address is then empty). When the patch cannot be
// lifted the routine is not called, since it would only jump back into the replacement: the
// result is then the empty value of its type (nothing, 0, false), as of a routine that did
// nothing, and the patch stays in place.
template <typename Call>
std::invoke_result_t<Call&> CallThroughPatch(TCodePatch& Patch, const void* Replacement, Call&& call) {
    using Result = std::invoke_result_t<Call&>;
    if (Patch.Address && !RestoreCodePatch(Patch)) return Result();
    struct Reinstall {
        TCodePatch& patch;
        void* target;
        const void* replacement;
        ~Reinstall() {
            TCodePatch fresh;
            if (target) InstallCodePatch(target, replacement, fresh);
            patch = fresh;
        }
    } reinstall{Patch, Patch.Address, Replacement};
    return call();
}

// ---- The class library's routines that the dialog module patches ----------------------

// The executable of the class library's development environment: nothing is patched in
// its process, since the forms it designs must look as they are.
constexpr const char* IdeExecutableName = "ide.exe";

// True when the process's executable file is the development environment's.
bool IsRunningInIde();

// The handler of CM_SHOWINGCHANGED in Class's own message table (not its ancestors').
classlib::TMessageHandler FindMessageHandler(classlib::TClass Class);

// An open dialog that shows nothing: executing it only notes the hook procedure that
// the class library puts into the open-file-name record.
class TFakeDialog : public classlib::TOpenDialog {
    CLASSLIB_CLASS(TFakeDialog, classlib::TOpenDialog)
    using TOpenDialog::TOpenDialog;
    LPOFNHOOKPROC CapturedHook = nullptr;

protected:
    bool TaskModalDialog(classlib::TOpenFileNameFunc DialogFunction, OPENFILENAMEA& DialogData) override;
};

// The class library's hook procedure of open dialogs, or null.
LPOFNHOOKPROC CaptureOpenDialogHook();

// Places a top-level window on Monitor: centred across, a third of the free height down.
void PositionOnMonitor(HWND Window, HMONITOR Monitor);

// The replacements, with the signatures of the routines they replace.
void CLASSLIB_CALL SkinInsertedControl(classlib::TWinControl* Self, classlib::TControl* Control);
void CLASSLIB_CALL CenterMessageDialog(classlib::TObject* Self, classlib::TMessage& Message);
UINT_PTR CALLBACK OpenDialogHookReplacement(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
bool CLASSLIB_CALL RememberDialogMonitor(classlib::TOpenDialog* Self, classlib::TOpenFileNameFunc DialogFunction);

// Module state of the patches.
extern TCodePatch InsertControlPatch;
extern TCodePatch ShowingChangedPatch;
extern TCodePatch OpenDialogHookPatch;
extern TCodePatch DoExecutePatch;
extern classlib::TMessageHandler ShowingChangedHandler;
extern LPOFNHOOKPROC OpenDialogHook;
extern classlib::TClass MessageFormClass;
extern HMONITOR RememberedMonitor;
extern bool PatchesInstalled;

// At the dialog module's load and unload. Installing does nothing while the patches are
// installed; an install that throws part way removes what it had patched before passing
// the exception on. A patch whose bytes cannot be put back at removal keeps its record,
// and the patches count as installed until a later removal puts them all back.
void InstallCodePatches();
void RemoveCodePatches();

}  // namespace Rt_forms
