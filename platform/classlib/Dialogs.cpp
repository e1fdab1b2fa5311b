/*
 * Runs the system's file selection dialog and builds message forms sized to their text. Execute
 * passes the system function to DoExecute, which turns the properties into an OPENFILENAMEA, runs
 * it through TaskModalDialog and stores the chosen name; the hook centres the dialog meanwhile.
 * CreateMessageDialog works separately: it measures the text on a screen context, then fits a
 * label and the form around it.
 */
#include "classlib/Dialogs.h"

#include <cstring>
#include <memory>

#include "classlib/StdCtrls.h"

namespace classlib {

DEFINE_CLASS(TCommonDialog)
DEFINE_CLASS(TOpenDialog)
DEFINE_CLASS(TMessageForm)

UINT_PTR CALLBACK OpenDialogHookProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // With OFN_EXPLORER the hook gets a child window of the dialog, so the window to move is its
    // parent. CDN_INITDONE comes once the system has laid out the controls, when the size is
    // final. A 600 pixel wide dialog on a 1920 pixel screen gets left = 660.
    if (Msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(LParam)->code == static_cast<UINT>(CDN_INITDONE)) {
        HWND dialog = GetParent(Window);
        RECT r;
        if (dialog && ::GetWindowRect(dialog, &r)) {
            const int w = r.right - r.left, h = r.bottom - r.top;
            SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return 0;
}

bool TOpenDialog::Execute() { return DoExecute(this, SystemCalls.GetOpenFileNameA); }

bool CLASSLIB_CALL TOpenDialog::DoExecute(TOpenDialog* Self, TOpenFileNameFunc DialogFunction) {
    char file[MAX_PATH] = {};
    // The buffer starts zeroed and its last byte is never written, so a longer name is cut but
    // stays terminated.
    std::strncpy(file, Self->FileName.c_str(), MAX_PATH - 1);
    // "a|b|c|d" as the system wants it: "a\0b\0c\0d\0\0".
    std::string filter = Self->Filter;
    for (char& c : filter)
        if (c == '|') c = '\0';
    filter.append(2, '\0');

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = Self->Filter.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = Self->InitialDir.empty() ? nullptr : Self->InitialDir.c_str();
    ofn.lpstrTitle = Self->Title.empty() ? nullptr : Self->Title.c_str();
    ofn.Flags = OFN_ENABLEHOOK | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    ofn.lpfnHook = &OpenDialogHookProc;
    bool chosen = Self->TaskModalDialog(DialogFunction, ofn);
    // Cancelling or failing leaves the previous FileName in place.
    if (chosen) Self->FileName = file;
    return chosen;
}

bool TOpenDialog::TaskModalDialog(TOpenFileNameFunc DialogFunction, OPENFILENAMEA& DialogData) {
    return DialogFunction && DialogFunction(&DialogData) != FALSE;
}

// ---- Message dialogs ----------------------------------------------------------------

TMessageForm::TMessageForm(TComponent* Owner, int Dummy) : TForm(Owner, Dummy) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
}

namespace {

// Indexed by TMsgDlgType, so the order must match that enumeration. The null entry selects the
// application's title.
const char* const Captions[] = {"Warning", "Error", "Information", "Confirmation", nullptr};

// The pixel size of a text in a font, measured on the screen; 0 by 0 for no text.
SIZE TextSize(TFont* Font, const std::string& Text) {
    SIZE size{0, 0};
    if (Text.empty()) return size;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    // Text wraps at 400 pixels; DT_CALCRECT draws nothing and sets r to the extent used.
    RECT r{0, 0, 400, 0};
    DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &r, DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    size.cx = r.right;
    size.cy = r.bottom;
    return size;
}

}  // namespace

TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    if (!Buttons.Empty()) throw EInvalidOperation("Message dialogs of this class library have no buttons");
    // Held until it is whole: a step below that throws (memory exhausted) frees it.
    std::unique_ptr<TMessageForm> form(Create<TMessageForm>(nullptr, 0));
    const char* caption = Captions[DlgType];
    form->SetCaption(caption ? caption : Application()->Title);
    auto* label = Create<TLabel>(form.get());
    label->SetName("Message");
    label->SetParent(form.get());
    label->SetCaption(Msg);
    constexpr int Margin = 8;
    // Measured after SetParent, because insertion can pass the parent's font to the label.
    SIZE text = TextSize(label->Font(), Msg);
    label->SetBounds(Margin, Margin, text.cx, text.cy);
    // The window size for the client size, from the frame that bsDialog gives, without
    // making the window.
    RECT r{0, 0, text.cx + 2 * Margin, text.cy + 2 * Margin};
    // A 200 by 16 text needs a 216 by 32 client area. The frame then pushes left and top below
    // zero, hence the differences in SetBounds.
    AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
    form->SetBounds(0, 0, r.right - r.left, r.bottom - r.top);
    // The caller owns the form from here, as it was created without an owner.
    return form.release();
}

}  // namespace classlib
