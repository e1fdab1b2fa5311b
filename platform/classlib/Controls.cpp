/*
 * Turns window messages into calls on control objects and keeps each control's fields in step with
 * its window. The window procedure finds the control through a window property and calls its
 * WindowProc, which leads through WndProc and Dispatch to the class message tables and, failing
 * those, to DefaultHandler; Perform enters the same path without the system. Windows are made
 * late, parent before child, when a control can be shown or its Handle is asked for, and may be
 * destroyed and made again while the object lives. Graphic controls draw and invalidate inside
 * their parent's window.
 */
#include "classlib/Controls.h"

#include <windowsx.h>

#include <cstdio>

#include "classlib/Forms.h"

// The linker places this symbol at the base of the module that contains this code, and a module's
// base address is its instance handle. It therefore names the right module in a DLL as well as in
// a program.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace classlib {

namespace {

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// The window class of all windowed controls of this module.
const char WindowClassName[] = "ClassLibControl";
// Lets every CreateWnd ask for the registration at the cost of one test.
bool WindowClassRegistered = false;

// The window property that leads from a window to its control; named after the
// module, so that each module that carries the class library finds only its own.
const char* ControlPropName() {
    static char name[48];
    if (!name[0]) std::snprintf(name, sizeof(name), "ClassLibControl.%p", static_cast<void*>(ModuleInstance()));
    return name;
}

void HandleWindowException(TObject* Sender) { Application()->HandleException(Sender); }

}  // namespace

LRESULT CALLBACK ControlWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

void RegisterControlWindowClass() {
    if (WindowClassRegistered) return;
    WNDCLASSA wc{};
    // CS_DBLCLKS is what makes the system send double click messages at all; TControl::WndProc
    // turns them back into plain clicks for controls without csDoubleClicks.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ControlWindowProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = WindowClassName;
    // A class of this name already registered for the module serves as well, so that error counts
    // as success.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Exception("Cannot register the window class of controls");
    WindowClassRegistered = true;
}

// The windows of the class must be gone by now: the system refuses to unregister a class that
// still has one.
void UnregisterControlWindowClass() {
    if (!WindowClassRegistered) return;
    UnregisterClassA(WindowClassName, ModuleInstance());
    WindowClassRegistered = false;
}

// Finds the control of a window (taken from the creation parameters while the window
// is being made) and hands it the message through its WindowProc. Exceptions go to the
// application's handler: they never leave through the system's frames.
LRESULT CALLBACK ControlWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* control = static_cast<TWinControl*>(GetPropA(Window, ControlPropName()));
    // WM_NCCREATE carries the object that CreateWnd passed as the last argument of
    // CreateWindowExA. Messages that come before it find no control and get the system's default
    // handling.
    if (!control && Msg == WM_NCCREATE) {
        control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams);
        if (control) {
            SetPropA(Window, ControlPropName(), control);
            // Set here and not after CreateWindowExA returns, because handlers that run during the
            // creation already need the handle.
            control->FHandle = Window;
        }
    }
    if (!control) return DefWindowProcA(Window, Msg, WParam, LParam);
    TMessage message{Msg, WParam, LParam, 0};
    try {
        control->WindowProc(message);
    } catch (...) {
        HandleWindowException(control);
    }
    // This is the last message a window gets, so the link is cut only after the control has
    // handled it. It also covers windows the system destroys along with their parent.
    if (Msg == WM_NCDESTROY) {
        RemovePropA(Window, ControlPropName());
        control->FHandle = nullptr;
        control->FShowing = false;
    }
    return message.Result;
}

// Null for a null handle, for a window without a control of this module and for a window of
// another process, whose property could not be a usable pointer here.
TWinControl* FindControl(HWND Handle) {
    if (!Handle) return nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(Handle, &process);
    if (process != GetCurrentProcessId()) return nullptr;
    return static_cast<TWinControl*>(GetPropA(Handle, ControlPropName()));
}

TShiftState MouseKeysToShiftState(WPARAM Keys) {
    TShiftState s;
    if (Keys & MK_SHIFT) s += ssShift;
    if (Keys & MK_CONTROL) s += ssCtrl;
    if (Keys & MK_LBUTTON) s += ssLeft;
    if (Keys & MK_RBUTTON) s += ssRight;
    if (Keys & MK_MBUTTON) s += ssMiddle;
    // Mouse messages carry no flag for Alt, so the key state is asked; a negative value means the
    // key is down.
    if (SystemCalls.GetKeyState(VK_MENU) < 0) s += ssAlt;
    return s;
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
    TShiftState s;
    if (SystemCalls.GetKeyState(VK_SHIFT) < 0) s += ssShift;
    if (SystemCalls.GetKeyState(VK_CONTROL) < 0) s += ssCtrl;
    // Bit 29 of the key data is the context code, set while Alt is held down.
    if (KeyData & 0x20000000) s += ssAlt;
    return s;
}

// ---- TControl -----------------------------------------------------------------------

BEGIN_MESSAGE_TABLE(TControl)
    MESSAGE_METHOD(WM_LBUTTONDOWN, WMMouseButton)
    MESSAGE_METHOD(WM_RBUTTONDOWN, WMMouseButton)
    MESSAGE_METHOD(WM_MBUTTONDOWN, WMMouseButton)
    MESSAGE_METHOD(WM_LBUTTONDBLCLK, WMMouseButton)
    MESSAGE_METHOD(WM_RBUTTONDBLCLK, WMMouseButton)
    MESSAGE_METHOD(WM_MBUTTONDBLCLK, WMMouseButton)
    MESSAGE_METHOD(WM_LBUTTONUP, WMMouseButton)
    MESSAGE_METHOD(WM_RBUTTONUP, WMMouseButton)
    MESSAGE_METHOD(WM_MBUTTONUP, WMMouseButton)
    MESSAGE_METHOD(WM_MOUSEMOVE, WMMouseMove)
    MESSAGE_METHOD(CM_PARENTCOLORCHANGED, CMParentColorChanged)
    MESSAGE_METHOD(CM_PARENTFONTCHANGED, CMParentFontChanged)
    MESSAGE_METHOD(CM_COLORCHANGED, CMColorChanged)
    MESSAGE_METHOD(CM_FONTCHANGED, CMFontChanged)
    MESSAGE_METHOD(CM_ENABLEDCHANGED, CMEnabledChanged)
    MESSAGE_METHOD(CM_VISIBLECHANGED, CMVisibleChanged)
END_MESSAGE_TABLE(TControl)

TControl::TControl(TComponent* Owner) : TComponent(Owner) {
    // WindowProc is a replaceable function: whoever puts another one in its place sees each
    // message of the window procedure and of Perform before WndProc does.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    FFont.OnChange = [this](TObject*) { FontChanged(); };
    FControlStyle = {csClickEvents, csDoubleClicks};
}

TControl::~TControl() {
    Destroying();
    // Takes the control out of its parent's list, which would otherwise keep a dangling pointer.
    SetParent(nullptr);
}

// Leaves the old parent completely before entering the new one, so a control is never in two
// lists. Null just removes it.
void TControl::SetParent(TWinControl* Value) {
    if (Value == FParent) return;
    if (Value == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent) FParent->RemoveControl(this);
    if (Value) TWinControl::InsertControl(Value, this);
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    // Stored before the message goes out, since the handlers read the new value from the control.
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value, 0);
}

bool TControl::Showing() const { return FVisible && (!FParent || FParent->Showing()); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // Invalidated twice: here the area the control leaves, below the one it comes to cover.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
}

TRect TControl::ClientRect() { return Rect(0, 0, FWidth, FHeight); }

// Adds the difference between outer and client size to the wanted value: a control 200 wide with a
// client width of 184 becomes 200 - 184 + 300 = 316 wide for a Value of 300.
void TControl::SetClientWidth(int Value) { SetBounds(FLeft, FTop, FWidth - ClientWidth() + Value, FHeight); }
void TControl::SetClientHeight(int Value) { SetBounds(FLeft, FTop, FWidth, FHeight - ClientHeight() + Value); }

// Climbs the parents until a windowed one answers from its window. With a parent's client origin
// at (100, 200), a control at (10, 20) gives (110, 220). Without a parent there is nothing to
// measure from, hence the exception.
TPoint TControl::ClientOrigin() {
    if (!FParent) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    TPoint p = FParent->ClientOrigin();
    return TPoint{p.x + FLeft, p.y + FTop};
}

TPoint TControl::ClientToScreen(TPoint Point) {
    TPoint o = ClientOrigin();
    return TPoint{Point.x + o.x, Point.y + o.y};
}

TPoint TControl::ScreenToClient(TPoint Point) {
    TPoint o = ClientOrigin();
    return TPoint{Point.x - o.x, Point.y - o.y};
}

void TControl::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    FParentFont = Value;
    // Switching it on fetches the parent's font at once; switching it off keeps the font the
    // control has.
    if (Value && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    // A color set explicitly ends following the parent. CMParentColorChanged, which sets the
    // parent's color through here, turns the flag on again afterwards.
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    if (Value == FParentColor) return;
    FParentColor = Value;
    if (Value && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// Runs from the font's OnChange, so a change to any part of the font stops the control from
// following its parent's.
void TControl::FontChanged() {
    FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

std::string TControl::Text() {
    LRESULT length = Perform(WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return std::string();
    // One byte more than the length, for the terminating zero. The length reported for a window
    // can exceed what WM_GETTEXT then copies, so the string is cut at the first zero afterwards.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    Perform(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

void TControl::SetText(const std::string& Value) {
    if (Text() == Value) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

// Calls WindowProc directly, so it works before a window exists, and an exception reaches the
// caller instead of the application's handler.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage message{Msg, WParam, LParam, 0};
    WindowProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& Message) {
    // Each button's double click message lies 2 above its button down message, so one subtraction
    // serves all three: WM_RBUTTONDBLCLK 0x0206 becomes WM_RBUTTONDOWN 0x0204. This must happen
    // before Dispatch, which chooses the handler by Msg.
    switch (Message.Msg) {
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            // Without double clicks, the second click is a click.
            if (!FControlStyle.Contains(csDoubleClicks)) Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            break;
        case WM_MOUSEMOVE:
            TrackMouse();
            break;
    }
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) FControlState += csLButtonDown;
    if (Message.Msg == WM_LBUTTONUP) FControlState -= csLButtonDown;
    Dispatch(Message);
}

// Keeps the text in FText for controls that have no window; TWinControl comes here only while its
// handle is null.
void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<char*>(Message.LParam);
            std::size_t n = 0;
            if (buffer && Message.WParam > 0) {
                // WParam counts the terminating zero: with WParam 5 and the text "Hello", four
                // characters and the zero are copied and the result is 4.
                n = std::min(FText.size(), static_cast<std::size_t>(Message.WParam) - 1);
                FText.copy(buffer, n);
                buffer[n] = '\0';
            }
            Message.Result = static_cast<LRESULT>(n);
            break;
        }
        case WM_GETTEXTLENGTH:
            Message.Result = static_cast<LRESULT>(FText.size());
            break;
        case WM_SETTEXT:
            FText = Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "";
            Message.Result = TRUE;
            break;
    }
}

void TControl::Invalidate() {
    if (FParent && FParent->HandleAllocated()) {
        TRect r = BoundsRect();
        // The rectangle is in the parent's client coordinates, as the area belongs to the parent's
        // window. An opaque control covers all of it, so the background need not be erased first.
        InvalidateRect(FParent->FHandle, &r, !FControlStyle.Contains(csOpaque));
    }
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

// The default handling first, then the dynamic methods: the second click of a double
// click is DblClick and then MouseDown with ssDouble.
void TControl::WMMouseButton(TMessage& Message) {
    DispatchFrom(&inherited::ClassRecord, Message);
    // The macros keep the sign: while the mouse is captured, positions left of or above the client
    // area are negative.
    const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    const TShiftState shift = MouseKeysToShiftState(Message.WParam);
    switch (Message.Msg) {
        case WM_LBUTTONDOWN: return MouseDown(mbLeft, shift, x, y);
        case WM_RBUTTONDOWN: return MouseDown(mbRight, shift, x, y);
        case WM_MBUTTONDOWN: return MouseDown(mbMiddle, shift, x, y);
        // Only the left button runs DblClick; for the other two, ssDouble is the only sign of a
        // double click.
        case WM_LBUTTONDBLCLK:
            DblClick();
            return MouseDown(mbLeft, shift + ssDouble, x, y);
        case WM_RBUTTONDBLCLK: return MouseDown(mbRight, shift + ssDouble, x, y);
        case WM_MBUTTONDBLCLK: return MouseDown(mbMiddle, shift + ssDouble, x, y);
        case WM_LBUTTONUP: return MouseUp(mbLeft, shift, x, y);
        case WM_RBUTTONUP: return MouseUp(mbRight, shift, x, y);
        case WM_MBUTTONUP: return MouseUp(mbMiddle, shift, x, y);
    }
}

void TControl::WMMouseMove(TMessage& Message) {
    DispatchFrom(&inherited::ClassRecord, Message);
    MouseMove(MouseKeysToShiftState(Message.WParam), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
}

void TControl::CMParentColorChanged(TMessage& Message) {
    if (!FParentColor) return;
    // A nonzero WParam means that the sender supplies the color in LParam; NotifyControls sends
    // zero, and the color is then read from the parent.
    if (Message.WParam)
        SetColor(static_cast<TColor>(Message.LParam));
    else if (FParent)
        SetColor(FParent->Color());
    // SetColor has cleared the flag, and without this the control would follow its parent only
    // once.
    FParentColor = true;
}

void TControl::CMParentFontChanged(TMessage& Message) {
    if (!FParentFont) return;
    if (FParent) FFont.Assign(FParent->Font());
    // Assigning the font can run FontChanged, which clears the flag, so it is set again.
    FParentFont = true;
}

void TControl::CMColorChanged(TMessage& Message) { Invalidate(); }
void TControl::CMFontChanged(TMessage& Message) { Invalidate(); }
void TControl::CMEnabledChanged(TMessage& Message) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage& Message) {
    if (FParent && FParent->HandleAllocated()) {
        // Always erases, even for an opaque control: once hidden, it no longer paints over its old
        // area.
        TRect r = BoundsRect();
        InvalidateRect(FParent->FHandle, &r, TRUE);
    }
}

// ---- TWinControl --------------------------------------------------------------------

BEGIN_MESSAGE_TABLE(TWinControl)
    MESSAGE_METHOD(WM_PAINT, WMPaint)
    MESSAGE_METHOD(WM_ERASEBKGND, WMEraseBkgnd)
    MESSAGE_METHOD(WM_KEYDOWN, WMKeyDown)
    MESSAGE_METHOD(WM_SYSKEYDOWN, WMKeyDown)
    MESSAGE_METHOD(WM_CHAR, WMChar)
    MESSAGE_METHOD(WM_SETFOCUS, WMSetFocus)
    MESSAGE_METHOD(WM_KILLFOCUS, WMKillFocus)
    MESSAGE_METHOD(WM_SETCURSOR, WMSetCursor)
    MESSAGE_METHOD(WM_MOUSELEAVE, WMMouseLeave)
    MESSAGE_METHOD(WM_WINDOWPOSCHANGED, WMWindowPosChanged)
    MESSAGE_METHOD(CM_CHILDKEY, CMChildKey)
    MESSAGE_METHOD(CM_CONTROLLISTCHANGE, CMControlListChange)
    MESSAGE_METHOD(CM_SHOWINGCHANGED, CMShowingChanged)
    MESSAGE_METHOD(CM_ENABLEDCHANGED, CMEnabledChanged)
    MESSAGE_METHOD(CM_COLORCHANGED, CMColorChanged)
    MESSAGE_METHOD(CM_FONTCHANGED, CMFontChanged)
    MESSAGE_METHOD(CM_VISIBLECHANGED, CMVisibleChanged)
END_MESSAGE_TABLE(TWinControl)

TWinControl::TWinControl(TComponent* Owner) : TControl(Owner) {}

// The window and the child controls go with the control, children last first.
TWinControl::~TWinControl() {
    Destroying();
    DestroyHandle();
    while (!FControls.empty()) {
        TControl* c = FControls.back();
        // Removed before it is deleted, so that the child's destructor finds no parent and does
        // not call back into this half destroyed object.
        Remove(c);
        delete c;
    }
}

// Creates the window on first use, so merely asking for the handle has that effect; test FHandle
// where it is not wanted.
HWND TWinControl::Handle() {
    if (!FHandle) CreateHandle();
    return FHandle;
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.Caption = FText;
    // WS_VISIBLE is left out: a window is created hidden and appears through CM_SHOWINGCHANGED.
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    Params.ExStyle = 0;
    if (!Enabled()) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // Asking the parent for its Handle creates the parent's window if need be, so windows are made
    // from the top of the chain down.
    Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
}

void TWinControl::CreateWnd() {
    TCreateParams params{};
    CreateParams(params);
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    RegisterControlWindowClass();
    HWND window = CreateWindowExA(params.ExStyle, WindowClassName, params.Caption.c_str(), params.Style, params.X,
                                  params.Y, params.Width, params.Height, params.WndParent, nullptr, ModuleInstance(),
                                  this);
    if (!window) throw Exception("Error creating window");
    // From here on the window holds the text, and DefaultHandler passes the text messages on to
    // it.
    FText.clear();
    // The system may have made the window with other bounds than those asked for.
    UpdateBounds();
}

// The text is kept for the next window.
void TWinControl::DestroyWnd() {
    // Must be read while the window exists, since FText is empty during that time.
    std::string text = Text();
    DestroyWindow(FHandle);
    FHandle = nullptr;
    FText = text;
}

void TWinControl::CreateHandle() {
    if (!FHandle) CreateWnd();
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children go first, each through its own DestroyWnd. If the system destroyed them along with
    // this window, their text would be lost.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
    DestroyWnd();
    FShowing = false;
}

// Replaces the window, for instance to apply changed creation parameters. The text survives
// through DestroyWnd, UpdateControlState makes the windows of the visible children again, and the
// focus comes back if this control had it. Does nothing without a window.
void TWinControl::RecreateWnd() {
    if (!FHandle) return;
    const bool focused = Focused();
    DestroyHandle();
    UpdateControlState();
    if (focused && FHandle) ::SetFocus(FHandle);
}

void TWinControl::UpdateShowing() {
    const bool show = FVisible;
    if (show) {
        // This window has to exist before the children's, and they are brought up to date before
        // it appears. When hiding, the children are left alone, as the system hides them with
        // their parent.
        CreateHandle();
        for (TControl* c : FControls)
            if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
    }
    if (FHandle && FShowing != show) {
        // Set before the message, because CMShowingChanged reads it to choose between showing and
        // hiding; taken back if a handler throws, so that a later call tries again.
        FShowing = show;
        try {
            Perform(CM_SHOWINGCHANGED, 0, 0);
        } catch (...) {
            FShowing = !show;
            throw;
        }
    }
}

// Does something only when every parent is showing and the chain ends in a form or in a control
// with a foreign parent window. Otherwise no window is made yet.
void TWinControl::UpdateControlState() {
    TWinControl* top = this;
    while (top->FParent) {
        top = top->FParent;
        if (!top->Showing()) return;
    }
    if (dynamic_cast<TCustomForm*>(top) || top->FParentWindow) UpdateShowing();
}

void TWinControl::UpdateBounds() {
    RECT r;
    if (!FHandle || !::GetWindowRect(FHandle, &r)) return;
    // GetWindowRect answers in screen coordinates, but a child's position counts from its parent's
    // client area. With that area's origin at (100, 200), a window from (110, 220) to (210, 250)
    // gets Left 10, Top 20, Width 100 and Height 30.
    if (GetWindowLongPtrA(FHandle, GWL_STYLE) & WS_CHILD) MapWindowPoints(HWND_DESKTOP, GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

void CLASSLIB_CALL TWinControl::InsertControl(TWinControl* Self, TControl* Control) {
    // Announced before the insertion with LParam 1; RemoveControl announces after the removal with
    // LParam 0. In both cases the control is not in the list while the handlers run.
    Self->Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(Control), 1);
    Self->Insert(Control);
    // While the control is being read, its color, font and window are not brought into line here.
    if (Control->ComponentState().Contains(csReading)) return;
    Control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    Control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(Control))
        w->UpdateControlState();
    else
        Control->Invalidate();
}

void TWinControl::Insert(TControl* Control) {
    // The order of this list is the painting order of graphic controls, and the destructor works
    // through it from the end.
    FControls.push_back(Control);
    Control->FParent = this;
}

void TWinControl::Remove(TControl* Control) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), Control), FControls.end());
    Control->FParent = nullptr;
}

// A windowed control leaves its window behind; a graphic one its area.
void TWinControl::RemoveControl(TControl* Control) {
    // Both need FParent and so come before Remove: a graphic control reaches the window to
    // invalidate only through its parent.
    if (auto* w = dynamic_cast<TWinControl*>(Control))
        w->DestroyHandle();
    else
        Control->Invalidate();
    Remove(Control);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(Control), 0);
}

// True for the control itself as well as for controls at any depth below it; false for null.
bool TWinControl::ContainsControl(TControl* Control) const {
    for (TControl* c = Control; c; c = c->FParent)
        if (c == this) return true;
    return false;
}

void TWinControl::SetTabStop(bool Value) {
    if (Value == FTabStop) return;
    FTabStop = Value;
    // An existing window gets the style bit changed in place; without one, CreateParams picks up
    // the field later.
    if (FHandle) {
        LONG_PTR style = GetWindowLongPtrA(FHandle, GWL_STYLE);
        SetWindowLongPtrA(FHandle, GWL_STYLE, Value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
    }
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

bool TWinControl::CanFocus() {
    // One hidden or disabled parent anywhere in the chain is enough to refuse.
    for (TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    ::SetFocus(Handle());
}

TRect TWinControl::ClientRect() {
    // Goes through Handle, so measuring the client area creates the window if there is none.
    RECT r{};
    ::GetClientRect(Handle(), &r);
    return r;
}

TPoint TWinControl::ClientOrigin() {
    POINT p{0, 0};
    ::ClientToScreen(Handle(), &p);
    return p;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    if (FHandle) {
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        // The system may limit the size, so the fields take what the window really got and not the
        // arguments.
        UpdateBounds();
    } else {
        FLeft = ALeft;
        FTop = ATop;
        FWidth = AWidth;
        FHeight = AHeight;
    }
}

void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::DefaultHandler(TMessage& Message) {
    if (FHandle)
        Message.Result = DefWindowProcA(FHandle, Message.Msg, Message.WParam, Message.LParam);
    else
        TControl::DefaultHandler(Message);
}

void TWinControl::NotifyControls(UINT Msg) {
    // Counts by index and reads the size anew each time, because a handler may add or remove
    // controls, which would invalidate an iterator.
    for (std::size_t i = 0; i < FControls.size(); ++i) FControls[i]->Perform(Msg, 0, 0);
}

void TWinControl::PaintControls(HDC DC) {
    for (TControl* c : FControls) {
        auto* g = dynamic_cast<TGraphicControl*>(c);
        // Windowed children are skipped here, as they get paint messages of their own.
        if (!g || !g->Visible()) continue;
        int saved = SaveDC(DC);
        // Moves the origin to the control's corner, so it draws from (0, 0) wherever it lies. The
        // clipping comes second because its rectangle is measured from the new origin; RestoreDC
        // undoes both for the next control.
        OffsetViewportOrgEx(DC, g->Left(), g->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, g->Width(), g->Height());
        g->PaintOn(DC);
        RestoreDC(DC, saved);
    }
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::TrackMouse() {
    // The system reports leaving only once per request. The flag keeps the many mouse moves from
    // asking again and sends CM_MOUSEENTER once per stay, until WMMouseLeave clears it.
    if (FMouseInControl || !FHandle) return;
    FMouseInControl = true;
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&track);
    Perform(CM_MOUSEENTER, 0, 0);
}

// A paint message with a context in WParam paints into that context.
void TWinControl::WMPaint(TMessage& Message) {
    if (auto dc = reinterpret_cast<HDC>(Message.WParam)) {
        PaintWindow(dc);
        PaintControls(dc);
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(FHandle, &ps);
    // Ends the painting from a destructor, so that EndPaint also follows BeginPaint when a Paint
    // method throws.
    struct End {
        HWND w;
        PAINTSTRUCT* ps;
        ~End() { EndPaint(w, ps); }
    } end{FHandle, &ps};
    PaintWindow(dc);
    PaintControls(dc);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    RECT r{};
    ::GetClientRect(FHandle, &r);
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    ::FillRect(reinterpret_cast<HDC>(Message.WParam), &r, brush);
    DeleteObject(brush);
    // Tells the system that the background is done; the window class has no brush of its own.
    Message.Result = 1;
}

// The control and its parents see the key first (CM_CHILDKEY); then KeyDown, and the
// default handling unless KeyDown cleared the key.
void TWinControl::WMKeyDown(TMessage& Message) {
    // Any nonzero answer means that a control in the chain has used the key, and KeyDown is not
    // run. WM_SYSKEYDOWN skips this question.
    if (Message.Msg == WM_KEYDOWN && Perform(CM_CHILDKEY, Message.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    WORD key = static_cast<WORD>(Message.WParam);
    KeyDown(key, KeyDataToShiftState(Message.LParam));
    if (key == 0) return;
    // KeyDown gets the key by reference and may replace it; the default handling then sees the new
    // key.
    Message.WParam = key;
    DispatchFrom(&inherited::ClassRecord, Message);
}

void TWinControl::WMChar(TMessage& Message) {
    char key = static_cast<char>(Message.WParam);
    KeyPress(key);
    if (key == 0) return;
    // Through unsigned char, as a plain char can be negative: the character 0xE9 has to stay 0xE9
    // and not be extended to 0xFFFFFFE9.
    Message.WParam = static_cast<unsigned char>(key);
    DispatchFrom(&inherited::ClassRecord, Message);
}

void TWinControl::WMSetFocus(TMessage& Message) {
    DispatchFrom(&inherited::ClassRecord, Message);
    Perform(CM_ENTER, 0, 0);
}

void TWinControl::WMKillFocus(TMessage& Message) {
    DispatchFrom(&inherited::ClassRecord, Message);
    Perform(CM_EXIT, 0, 0);
}

void TWinControl::WMSetCursor(TMessage& Message) {
    // Only for the client area of this very window; borders and child windows keep the default
    // handling. Result 1 stops the system from setting another cursor.
    if (LOWORD(Message.LParam) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle &&
        Cursor() != crDefault) {
        ::SetCursor(LoadCursor(nullptr, Cursor() == crIBeam ? IDC_IBEAM : IDC_ARROW));
        Message.Result = 1;
        return;
    }
    DispatchFrom(&inherited::ClassRecord, Message);
}

void TWinControl::WMMouseLeave(TMessage& Message) {
    FMouseInControl = false;
    Perform(CM_MOUSELEAVE, 0, 0);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    // The default handling comes first; then the fields follow the window, however it was moved or
    // sized.
    DispatchFrom(&inherited::ClassRecord, Message);
    UpdateBounds();
}

void TWinControl::CMChildKey(TMessage& Message) {
    // Passes the same message object upward, so an answer set by any parent returns to WMKeyDown.
    // At the top the Result stays 0, meaning that nobody used the key.
    if (FParent) FParent->WindowProc(Message);
}

void TWinControl::CMControlListChange(TMessage& Message) {
    if (FParent) FParent->WindowProc(Message);
}

void TWinControl::CMShowingChanged(TMessage& Message) {
    // Only shows or hides: the zeros for position and size are ignored because of the flags.
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    if (FHandle) EnableWindow(FHandle, Enabled());
    DispatchFrom(&inherited::ClassRecord, Message);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    DispatchFrom(&inherited::ClassRecord, Message);
    // Children with ParentColor take the new color through SetColor, which sends them
    // CM_COLORCHANGED in turn, and so the change runs down the whole tree.
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    DispatchFrom(&inherited::ClassRecord, Message);
    NotifyControls(CM_PARENTFONTCHANGED);
}

// Replaces the inherited handler: showing or hiding the window makes the system repaint what lies
// beneath.
void TWinControl::CMVisibleChanged(TMessage& Message) { UpdateControlState(); }

// ---- Canvases -----------------------------------------------------------------------

DEFINE_CLASS(TControlCanvas)

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::CreateHandle() {
    auto* w = dynamic_cast<TWinControl*>(FControl);
    if (!w) return;  // a graphic control draws only while its parent paints
    // Remembered because ReleaseDC needs the same window again in FreeHandle.
    FWindow = w->Handle();
    FWindowDC = GetDC(FWindow);
    SetHandle(FWindowDC);
}

void TControlCanvas::FreeHandle() {
    if (!FWindowDC) return;
    // The canvas lets go of the context before it is released, so it is not left holding a dead
    // handle.
    SetHandle(nullptr);
    ReleaseDC(FWindow, FWindowDC);
    FWindowDC = nullptr;
    FWindow = nullptr;
}

BEGIN_MESSAGE_TABLE(TCustomControl)
    MESSAGE_METHOD(WM_DESTROY, WMDestroy)
END_MESSAGE_TABLE(TCustomControl)

TCustomControl::TCustomControl(TComponent* Owner) : TWinControl(Owner), FCanvas(this) {}

TCustomControl::~TCustomControl() {
    Destroying();
    // The window has to go here, while FCanvas still exists and WM_DESTROY still reaches
    // WMDestroy. In the TWinControl destructor both would be too late.
    DestroyHandle();
}

void TCustomControl::PaintWindow(HDC DC) {
    // Gives back any context the canvas got for itself outside painting, before it borrows the one
    // for this paint.
    FCanvas.FreeHandle();
    FCanvas.PaintOn(DC, [this] { Paint(); });
}

void TCustomControl::WMDestroy(TMessage& Message) {
    // The context belongs to the window, so it is released before the window is gone.
    FCanvas.FreeHandle();
    DispatchFrom(&inherited::ClassRecord, Message);
}

DEFINE_CLASS(TGraphicControl)

TGraphicControl::TGraphicControl(TComponent* Owner) : TControl(Owner), FCanvas(this) {}

TGraphicControl::~TGraphicControl() { Destroying(); }

void TGraphicControl::PaintOn(HDC DC) {
    // Draws with the parent's context, which PaintControls has already moved and clipped to this
    // control.
    FCanvas.PaintOn(DC, [this] { Paint(); });
}

}  // namespace classlib
