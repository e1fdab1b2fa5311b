// Dialogs of the class library: the open dialog on the system's file dialog, and
// message dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "classlib/Forms.h"

namespace classlib {

class TCommonDialog : public TComponent {
    CLASSLIB_CLASS(TCommonDialog, TComponent)
    using TComponent::TComponent;
    virtual bool Execute() = 0;
};

using TOpenFileNameFunc = BOOL(WINAPI*)(LPOPENFILENAMEA);

// The hook procedure that the open dialog puts into its open-file-name record: at
// CDN_INITDONE it centres the dialog on the primary screen.
CLASSLIB_PATCHABLE UINT_PTR CALLBACK OpenDialogHookProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

class TOpenDialog : public TCommonDialog {
    CLASSLIB_CLASS(TOpenDialog, TCommonDialog)
    using TCommonDialog::TCommonDialog;

    // DoExecute with the system's dialog function (SystemCalls.GetOpenFileNameA).
    bool Execute() override;
    // Fills an open-file-name record (with OpenDialogHookProc as its hook) and runs
    // TaskModalDialog; True when the user chose a file, which FileName then holds.
    static CLASSLIB_PATCHABLE bool CLASSLIB_CALL DoExecute(TOpenDialog* Self, TOpenFileNameFunc DialogFunction);

    std::string FileName;
    std::string Filter;  // pairs separated by "|": "Text files|*.txt|All|*.*"
    std::string InitialDir;
    std::string Title;

protected:
    // Runs the system dialog with the prepared record.
    virtual bool TaskModalDialog(TOpenFileNameFunc DialogFunction, OPENFILENAMEA& DialogData);
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The form of message dialogs: a dialog-framed form centred on the screen with the
// message in a label.
class TMessageForm : public TForm {
    CLASSLIB_CLASS(TMessageForm, TForm)
    TMessageForm(TComponent* Owner, int Dummy);
};

// A new, hidden message form without owner, for the caller to show and free. The
// stand-in makes no buttons: Buttons other than none raise EInvalidOperation.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

}  // namespace classlib
