// Forms and frames, the screen with its monitors, and the application object.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Controls.h"

namespace classlib {

// A windowed control whose client area shows its background colour.
class TScrollingWinControl : public TWinControl {
    CLASSLIB_CLASS(TScrollingWinControl, TWinControl)
    explicit TScrollingWinControl(TComponent* Owner);
};

// A container of controls that is placed on forms. Create<T>(Owner) reads its stored
// definition (StoredDefinition) and runs Loaded.
class TCustomFrame : public TScrollingWinControl {
    CLASSLIB_CLASS(TCustomFrame, TScrollingWinControl)
    explicit TCustomFrame(TComponent* Owner);
    void AfterConstruction() override;
};

class TFrame : public TCustomFrame {
    CLASSLIB_CLASS(TFrame, TCustomFrame)
    using TCustomFrame::TCustomFrame;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStateFlag { fsCreating, fsShowing };
using TFormState = TSet<TFormStateFlag>;

// A top-level window. Two ways to make one, as in the class library:
//     Create<TMyForm>(Owner)                     Create: CreateNew, then the stored
//                                                definition with csLoading, then Loaded
//     Create<TMyForm>(Owner, 0)                  CreateNew (Owner, Dummy): no definition
// A form is hidden until Show (Visible True), which makes its window and sends it
// CM_SHOWINGCHANGED. A form made by Create whose definition was never read (made with
// new, not Create<T>) refuses to make its window.
class TCustomForm : public TScrollingWinControl {
    CLASSLIB_CLASS(TCustomForm, TScrollingWinControl)
    explicit TCustomForm(TComponent* Owner);
    TCustomForm(TComponent* Owner, int Dummy);
    ~TCustomForm() override;
    void AfterConstruction() override;

    void Show();
    void Hide();

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormState FormState() const { return FFormState; }
    void SetFormState(TFormState Value) { FFormState = Value; }

    TNotifyEvent OnShow;

    // The class library's CM_SHOWINGCHANGED handling of forms, in TCustomForm's own
    // message table. Becoming visible: fsShowing, DoShow (an exception goes to the
    // application's handler), poScreenCenter centres the form on the primary screen,
    // the window is shown in its WindowState; hiding hides the window.
    static CLASSLIB_PATCHABLE void CLASSLIB_CALL CMShowingChanged(TObject* Self, TMessage& Message);

    // The ShowWindow command of each window state.
    static int ShowCommand(TWindowState State);

protected:
    // Runs OnShow.
    virtual void DoShow();
    void CreateParams(TCreateParams& Params) override;
    void WMHelp(TMessage& Message);
    void WMClose(TMessage& Message);

private:
    void InitForm();
    bool FCreatedNew;
    bool FDefinitionRead = false;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormState FFormState;
};

class TForm : public TCustomForm {
    CLASSLIB_CLASS(TForm, TCustomForm)
    using TCustomForm::TCustomForm;
};

// ---- Screen and monitors ------------------------------------------------------------

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

// One display monitor; its rectangles are asked from the system each time.
class TMonitor : public TObject {
    CLASSLIB_CLASS(TMonitor, TObject)
    explicit TMonitor(HMONITOR Handle) : FHandle(Handle) {}
    HMONITOR Handle() const { return FHandle; }
    TRect BoundsRect() const;
    TRect WorkareaRect() const;
    bool Primary() const;

private:
    HMONITOR FHandle;
};

class TScreen : public TObject {
    CLASSLIB_CLASS(TScreen, TObject)
    // The monitor of a window or a point; null when the system names none.
    TMonitor* MonitorFromWindow(HWND Handle, TMonitorDefaultTo Default = mdNearest);
    TMonitor* MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default = mdNearest);
    // The primary screen's size.
    int Width() const;
    int Height() const;

private:
    TMonitor* MonitorOf(HMONITOR Handle);
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
};

// ---- Application --------------------------------------------------------------------

class TApplication : public TComponent {
    CLASSLIB_CLASS(TApplication, TComponent)
    explicit TApplication(TComponent* Owner) : TComponent(Owner) {}

    // Reports the exception being handled (call it in a catch block): OnException when
    // assigned, else a message box with the exception's text.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& E);
    std::function<void(TObject* Sender, const std::exception& E)> OnException;
    std::string Title;
};

// The objects of the class library, made by its module initialization.
TApplication* Application();
TScreen* Screen();

}  // namespace classlib
