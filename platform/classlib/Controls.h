// Controls of the class library: TControl, windowed controls on real windows of a
// window class of their own, custom-drawn and graphic controls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Graphics.h"
#include "classlib/Messages.h"

namespace classlib {

class TWinControl;

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TControlStyleFlag { csAcceptsControls, csClickEvents, csDoubleClicks, csOpaque };
using TControlStyle = TSet<TControlStyleFlag>;

enum TControlStateFlag { csLButtonDown };
using TControlState = TSet<TControlStateFlag>;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;

// The modifier set of a mouse message's key flags (MK_*) and of the Alt key.
TShiftState MouseKeysToShiftState(WPARAM Keys);
// The modifier set of a key message: Shift and Ctrl by the key state, Alt by the
// message's context bit.
TShiftState KeyDataToShiftState(LPARAM KeyData);

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// The object's handling of window messages; WndProc by default. A replacement keeps
// the previous value and passes on what it does not handle.
using TWndMethod = std::function<void(TMessage& Message)>;

// ---- TControl -----------------------------------------------------------------------

class TControl : public TComponent {
    CLASSLIB_CLASS(TControl, TComponent)
    explicit TControl(TComponent* Owner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    // Removes the control from its parent's controls and inserts it into the new
    // parent's (InsertControl).
    virtual void SetParent(TWinControl* Value);

    bool Enabled() const { return GetEnabled(); }
    virtual void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Visible, and its parent (when it has one) showing.
    virtual bool Showing() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().right; }
    int ClientHeight() { return ClientRect().bottom; }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    // Client coordinates of the control to screen coordinates and back.
    TPoint ClientToScreen(TPoint Point);
    TPoint ScreenToClient(TPoint Point);
    // The origin of the client area within the client area of the top window.
    virtual TPoint ClientOrigin();

    // A change of the font sends CM_FONTCHANGED and clears ParentFont.
    TFont* Font() { return &FFont; }
    void SetFont(TFont* Value) { FFont.Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TColor Color() const { return FColor; }
    // A change sends CM_COLORCHANGED and clears ParentColor.
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }

    // The window text: WM_GETTEXT. Writing a different text sends WM_SETTEXT and then
    // CM_TEXTCHANGED; writing the same text sends nothing.
    std::string Text();
    void SetText(const std::string& Value);
    std::string Caption() { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }

    // Handles a message at once, through WindowProc, and returns its result.
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& Message);
    void DefaultHandler(TMessage& Message) override;

    virtual void Invalidate();
    // Paints what is invalid at once.
    virtual void Update();

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;

protected:
    virtual bool GetEnabled() const { return FEnabled; }
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DblClick();
    // Sends CM_MOUSEENTER on the first mouse move over the control and asks the system
    // for the WM_MOUSELEAVE that becomes CM_MOUSELEAVE.
    virtual void TrackMouse() {}

    void WMMouseButton(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);

    // Marks the object as going away, first thing in the destructors of controls.
    void Destroying() { SetComponentState(ComponentState() + csDestroying); }

    // Text kept while there is no window.
    std::string FText;
    bool FMouseInControl = false;
    bool FEnabled = true;
    bool FVisible = true;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TFont FFont;
    bool FParentFont = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    TCursor FCursor = crDefault;
    TControlStyle FControlStyle;
    TControlState FControlState;

private:
    friend class TWinControl;
    void FontChanged();
    TWinControl* FParent = nullptr;
};

// ---- TWinControl --------------------------------------------------------------------

struct TCreateParams {
    std::string Caption;
    DWORD Style;
    DWORD ExStyle;
    int X, Y, Width, Height;
    HWND WndParent;
};

class TWinControl : public TControl {
    CLASSLIB_CLASS(TWinControl, TControl)
    explicit TWinControl(TComponent* Owner);
    ~TWinControl() override;

    // The window, created on first use (with the windows of the parents it needs).
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window and makes a new one when the control is showing.
    void RecreateWnd();
    // The window that parents a control without a parent control.
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value) { FParentWindow = Value; }

    // Inserts Control into this control's child controls: CM_CONTROLLISTCHANGE
    // (Control, True) to this control, then the insertion, then the parent colour and
    // font to Control.
    static CLASSLIB_PATCHABLE void CLASSLIB_CALL InsertControl(TWinControl* Self, TControl* Control);
    void RemoveControl(TControl* Control);
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
    bool ContainsControl(TControl* Control) const;

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    bool Focused();
    bool CanFocus();
    // Gives the window the focus; raises EInvalidOperation when the control or a
    // parent is disabled or invisible.
    virtual void SetFocus();

    bool Showing() const override { return FShowing; }
    TRect ClientRect() override;
    TPoint ClientOrigin() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Invalidate() override;
    void Update() override;
    void DefaultHandler(TMessage& Message) override;

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

protected:
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    void CreateHandle();
    void DestroyHandle();
    // Shows or hides the window as the control and its parents say, making it first.
    void UpdateShowing();
    // UpdateShowing when every parent shows and the top one is a form or has a parent
    // window.
    void UpdateControlState();
    void UpdateBounds();
    // Sends a message to every child control.
    void NotifyControls(UINT Msg);
    // Paints the graphic child controls into a context of this control's window.
    void PaintControls(HDC DC);
    virtual void PaintWindow(HDC DC) {}

    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    void TrackMouse() override;

    void WMPaint(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMMouseLeave(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void CMChildKey(TMessage& Message);
    void CMControlListChange(TMessage& Message);
    void CMShowingChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);

private:
    friend class TControl;
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    void Insert(TControl* Control);
    void Remove(TControl* Control);
    HWND FHandle = nullptr;
    HWND FParentWindow = nullptr;
    std::vector<TControl*> FControls;
    bool FShowing = false;
    bool FTabStop = false;
};

// The control whose window Handle is, when it is a window of this module's class
// library; null otherwise.
TWinControl* FindControl(HWND Handle);

// The window class of the controls' windows, registered when the first window is made;
// unregistered by the class library's finalization.
void UnregisterControlWindowClass();

// ---- Canvases of controls ------------------------------------------------------------

// A canvas on a control's window: the paint context while the control paints, and a
// context of its window (for measuring, say) when asked for at other times.
class TControlCanvas : public TCanvas {
    CLASSLIB_CLASS(TControlCanvas, TCanvas)
    explicit TControlCanvas(TControl* Control) : FControl(Control) {}
    ~TControlCanvas() override;
    // Lets a context of the window go (the paint context is let go by the paint).
    void FreeHandle();
    // Runs Paint on DC, and lets DC go afterwards.
    template <class F>
    void PaintOn(HDC DC, F Paint) {
        SetHandle(DC);
        struct Release {
            TControlCanvas& Canvas;
            ~Release() { Canvas.SetHandle(nullptr); }
        } release{*this};
        Paint();
    }

protected:
    void CreateHandle() override;

private:
    TControl* FControl;
    HWND FWindow = nullptr;
    HDC FWindowDC = nullptr;
};

// A windowed control that draws itself: Paint draws on Canvas.
class TCustomControl : public TWinControl {
    CLASSLIB_CLASS(TCustomControl, TWinControl)
    explicit TCustomControl(TComponent* Owner);
    ~TCustomControl() override;
    TCanvas* Canvas() { return &FCanvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    void WMDestroy(TMessage& Message);

private:
    TControlCanvas FCanvas;
};

// A control without a window, drawn on its parent's window.
class TGraphicControl : public TControl {
    CLASSLIB_CLASS(TGraphicControl, TControl)
    explicit TGraphicControl(TComponent* Owner);
    ~TGraphicControl() override;
    TCanvas* Canvas() { return &FCanvas; }
    // Paints the control on DC, whose origin is the control's top-left corner.
    void PaintOn(HDC DC);

protected:
    virtual void Paint() {}

private:
    TControlCanvas FCanvas;
};

}  // namespace classlib
