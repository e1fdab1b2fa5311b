/*
 * Builds forms and frames on top of windowed controls, and wraps the system's monitors, screen
 * size and exception reports. A form starts hidden. When it becomes visible, CreateParams has
 * turned its border style into window styles, and CMShowingChanged runs OnShow, places the window
 * and shows it in its stored state. Setters therefore mostly record values that these two steps
 * pick up later. The screen keeps one object per monitor handle, while sizes and rectangles are
 * asked from the system at each call.
 */
#include "classlib/Forms.h"

namespace classlib {

BEGIN_MESSAGE_TABLE(TScrollingWinControl)
END_MESSAGE_TABLE(TScrollingWinControl)

TScrollingWinControl::TScrollingWinControl(TComponent* Owner) : TWinControl(Owner) {
    SetControlStyle(ControlStyle() + csAcceptsControls);
}

DEFINE_CLASS(TCustomFrame)
DEFINE_CLASS(TFrame)

TCustomFrame::TCustomFrame(TComponent* Owner) : TScrollingWinControl(Owner) {
    FWidth = 320;
    FHeight = 240;
}

// By now the whole object is constructed, so the definition can rely on the derived class's
// members and overrides; inside the frame's own constructor neither would exist yet.
void TCustomFrame::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    ReadStoredDefinition();
}

// ---- TCustomForm --------------------------------------------------------------------

BEGIN_MESSAGE_TABLE(TCustomForm)
    MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged)
    MESSAGE_METHOD(WM_HELP, WMHelp)
    MESSAGE_METHOD(WM_CLOSE, WMClose)
END_MESSAGE_TABLE(TCustomForm)
DEFINE_CLASS(TForm)

TCustomForm::TCustomForm(TComponent* Owner) : TScrollingWinControl(Owner), FCreatedNew(false) { InitForm(); }

TCustomForm::TCustomForm(TComponent* Owner, int Dummy) : TScrollingWinControl(Owner), FCreatedNew(true) { InitForm(); }

// Both constructors share these defaults. The fields are written directly, so no setter reacts
// while the form is still being constructed.
void TCustomForm::InitForm() {
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = false;
    FParentFont = false;
    FWidth = 320;
    FHeight = 240;
}

// Destroying runs while this class's part of the form still exists; the base class destructors
// come after this body.
TCustomForm::~TCustomForm() { Destroying(); }

void TCustomForm::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    // A form without a definition leaves FDefinitionRead false; CreateParams accepts that because
    // FCreatedNew is true.
    if (FCreatedNew) return;
    ReadStoredDefinition();
    // Set only once the reading has returned, so a definition that fails with an exception does
    // not count as read.
    FDefinitionRead = true;
}

void TCustomForm::Show() {
    SetVisible(true);
    // Raises the window without moving or resizing it, which also brings forward a form that was
    // already visible.
    if (HandleAllocated()) SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // The border style reaches the window only through CreateParams, so an existing window has to
    // be made again.
    RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (Value == FWindowState) return;
    FWindowState = Value;
    // ShowWindow would reveal a hidden form, so while hidden the state is only stored;
    // CMShowingChanged applies it later.
    if (Showing()) ShowWindow(Handle(), ShowCommand(Value));
}

int TCustomForm::ShowCommand(TWindowState State) {
    switch (State) {
        // Minimizes without activating, so the active window stays active.
        case wsMinimized: return SW_SHOWMINNOACTIVE;
        case wsMaximized: return SW_SHOWMAXIMIZED;
        default: return SW_SHOWNORMAL;
    }
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    if (!FCreatedNew && !FDefinitionRead)
        throw EInvalidOperation(std::string(ClassName()) +
                                ": its stored definition was never read (make forms with Create<T>)");
    TScrollingWinControl::CreateParams(Params);
    if (Parent()) return;  // a form placed on a control is a child window
    // WS_CHILD must go because it cannot be combined with WS_POPUP. Border styles below that add
    // no WS_POPUP give an overlapped window.
    Params.Style &= ~static_cast<DWORD>(WS_CHILD | WS_TABSTOP);
    switch (FBorderStyle) {
        case bsNone: Params.Style |= WS_POPUP; break;
        case bsSingle: Params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
        case bsSizeable: Params.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
        case bsDialog:
            Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
            Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            break;
        case bsToolWindow:
            Params.Style |= WS_CAPTION | WS_SYSMENU;
            Params.ExStyle |= WS_EX_TOOLWINDOW;
            break;
        case bsSizeToolWin:
            Params.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
            Params.ExStyle |= WS_EX_TOOLWINDOW;
            break;
    }
}

void CLASSLIB_CALL TCustomForm::CMShowingChanged(TObject* Self, TMessage& Message) {
    auto* form = static_cast<TCustomForm*>(Self);
    if (!form->Showing()) {
        ShowWindow(form->Handle(), SW_HIDE);
        return;
    }
    form->FFormState += fsShowing;
    // The destructor takes fsShowing out again on every way out of the method, including an
    // exception from OnShow.
    struct Clear {
        TCustomForm* f;
        ~Clear() { f->FFormState -= fsShowing; }
    } clear{form};
    // Runs before the position, size and window state are read, so an OnShow handler can still
    // change them before the window appears.
    form->DoShow();
    if (form->FPosition == poScreenCenter) {
        TScreen* screen = Screen();
        // A 320 by 240 form on a 1920 by 1080 screen goes to (800, 420). A form wider than the
        // screen gets a negative left edge: 2000 pixels give -40.
        form->SetBounds((screen->Width() - form->Width()) / 2, (screen->Height() - form->Height()) / 2, form->Width(),
                        form->Height());
    }
    ShowWindow(form->Handle(), ShowCommand(form->FWindowState));
}

// A help request that reaches the form ends there.
void TCustomForm::WMHelp(TMessage& Message) { Message.Result = 1; }

// Closing hides the form; its owner or its creator frees it.
void TCustomForm::WMClose(TMessage& Message) { Hide(); }

// ---- Screen -------------------------------------------------------------------------

DEFINE_CLASS(TMonitor)
DEFINE_CLASS(TScreen)

namespace {

DWORD MonitorFlags(TMonitorDefaultTo Default) {
    switch (Default) {
        case mdNull: return MONITOR_DEFAULTTONULL;
        case mdPrimary: return MONITOR_DEFAULTTOPRIMARY;
        default: return MONITOR_DEFAULTTONEAREST;
    }
}

// The system requires cbSize to be set before the call. On failure the record is zeroed, so the
// rectangles are empty and Primary is false.
MONITORINFO InfoOf(HMONITOR Monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!SystemCalls.GetMonitorInfoA(Monitor, &info)) info = MONITORINFO{};
    return info;
}

}  // namespace

TRect TMonitor::BoundsRect() const { return InfoOf(FHandle).rcMonitor; }
TRect TMonitor::WorkareaRect() const { return InfoOf(FHandle).rcWork; }
bool TMonitor::Primary() const { return (InfoOf(FHandle).dwFlags & MONITORINFOF_PRIMARY) != 0; }

// The same handle gives the same object each time. The vector holds pointers, so its growth does
// not move the monitors, and none is removed before the screen itself goes.
TMonitor* TScreen::MonitorOf(HMONITOR Handle) {
    if (!Handle) return nullptr;
    for (auto& m : FMonitors)
        if (m->Handle() == Handle) return m.get();
    FMonitors.push_back(std::make_unique<TMonitor>(Handle));
    return FMonitors.back().get();
}

TMonitor* TScreen::MonitorFromWindow(HWND Handle, TMonitorDefaultTo Default) {
    return MonitorOf(SystemCalls.MonitorFromWindow(Handle, MonitorFlags(Default)));
}

TMonitor* TScreen::MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default) {
    return MonitorOf(SystemCalls.MonitorFromPoint(Point, MonitorFlags(Default)));
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

// ---- Application --------------------------------------------------------------------

DEFINE_CLASS(TApplication)

void TApplication::HandleException(TObject* Sender) {
    // Rethrowing with no exception in flight would end the program through std::terminate.
    if (!std::current_exception()) return;
    try {
        // Rethrows the current exception only to sort it by type in the handlers below.
        throw;
    } catch (const std::exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (...) {
        // OnException and ShowException take a std::exception, so anything else thrown is replaced
        // by one with a fixed text.
        Exception e("Unknown exception");
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    }
}

// GetActiveWindow may give null; MB_TASKMODAL then still disables the thread's top-level windows
// while the box is open.
void TApplication::ShowException(const std::exception& E) {
    MessageBoxA(GetActiveWindow(), E.what(), Title.empty() ? "Error" : Title.c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace classlib
