/*
 * Gives dialogs a theme engine and theme form, restyles their controls and centres them on the
 * active window's monitor. Loaded does the main work in a fixed order: SetupTheme finds or creates
 * the two theme objects and applies the settings table, then ApplySkin walks the dialog and hands
 * the engine to whatever has a property for it. Controls that arrive later reach ApplySkin through
 * Notification, the control list message or the insertion patch. CMShowingChanged replaces the
 * library's showing step unless the dialog is being hidden or keeps its designed position.
 */
#include "dialogs/Rt_formsServer.h"

#include "classlib/StdCtrls.h"
#include "classlib/TypInfo.h"
#include "client/ClientApi.h"
#include "client/Rt_Util.h"
#include "dialogs/XPEdits2.h"
#include "skin/TeControls.h"

using namespace classlib;

namespace {

// The theme form's settings, applied in this order.
enum class TSettingSource { Constant, BorderIcons, Engine, Resizable };
// Property is looked up by name at run time. Value counts only in Constant rows; for the other
// sources SetupTheme works the value out and the 0 is a filler.
struct TThemeFormSetting {
    const char* Property;
    TSettingSource Source;
    std::int64_t Value;
};
constexpr TThemeFormSetting ThemeFormSettings[] = {
    {"Active", TSettingSource::Constant, 1},
    {"Blend", TSettingSource::Constant, 0},
    {"BlendValue", TSettingSource::Constant, 150},
    {"BorderIcons", TSettingSource::BorderIcons, 0},
    {"BorderStyle", TSettingSource::Constant, skin::kbsStandard},
    {"DropShadow", TSettingSource::Constant, 0},
    {"ShadowWidth", TSettingSource::Constant, 4},
    {"Magnetic", TSettingSource::Constant, 1},
    {"MagneticValue", TSettingSource::Constant, 20},
    {"SimpleDrag", TSettingSource::Constant, 0},
    {"ShowAnimation", TSettingSource::Constant, skin::kaNone},
    {"ShowAnimationTime", TSettingSource::Constant, 400},
    {"StayOnTop", TSettingSource::Constant, 0},
    {"SysMenuBlend", TSettingSource::Constant, 0},
    {"SysMenuBlendValue", TSettingSource::Constant, 150},
    {"SysMenuDropShadow", TSettingSource::Constant, 0},
    {"SysMenuShadowWidth", TSettingSource::Constant, 4},
    {"SysMenuShowAnimation", TSettingSource::Constant, skin::kaNone},
    {"SysMenuShowAnimationTime", TSettingSource::Constant, 300},
    {"WindowState", TSettingSource::Constant, skin::kwsNormal},
    {"ThemeEngine", TSettingSource::Engine, 0},
    {"CanMove", TSettingSource::Constant, 1},
    {"CanResize", TSettingSource::Resizable, 0},  // only on a theme form made here
};

// The label rule, shared by labels and themed check boxes.
void RestyleGrayText(TControl* Control) {
    // The grey system colour marks text still to be restyled. Once changed it no longer matches,
    // so repeated passes leave the font alone.
    if (Control->Font()->Color() != clGrayText) return;
    Control->Font()->SetColor(cl3DDkShadow);
    Control->Font()->SetName("Arial");
}

}  // namespace

BEGIN_MESSAGE_TABLE(TServerDialog)
    MESSAGE_HANDLER(CM_SHOWINGCHANGED, CMShowingChanged)
    MESSAGE_METHOD(CM_CONTROLLISTCHANGE, CMControlListChange)
END_MESSAGE_TABLE(TServerDialog)

TServerDialog::TServerDialog(TComponent* Owner) : TFormWithHelp(Owner), FCentreWhenCreated(true) {}

TServerDialog::TServerDialog(TComponent* Owner, int Dummy)
    : TFormWithHelp(Owner, Dummy), FCentreWhenCreated(false) {}

TServerDialog::~TServerDialog() = default;

void TServerDialog::AfterConstruction() {
    TFormWithHelp::AfterConstruction();
    // Centring waits until construction is over because it uses the form's current width and
    // height.
    if (FCentreWhenCreated) Rt_forms::CenterOnActiveMonitor(this);
}

std::int32_t TServerDialog::GetDialogValue() { return 0; }

skin::TTeBorderIcons TServerDialog::ThemeBorderIcons() { return {skin::kbiClose, skin::kbiHelp}; }

void TServerDialog::CreateParams(TCreateParams& Params) {
    // The inherited call fills Params first, so the two changes below are not overwritten. Being
    // owned by the host's main window keeps the dialog above it.
    TFormWithHelp::CreateParams(Params);
    Params.ExStyle |= WS_EX_CONTEXTHELP;
    Params.WndParent = HostMainWindow::GetHostMainWindow();
}

void TServerDialog::Loaded() {
    TFormWithHelp::Loaded();
    // SetupTheme must come first: the next two calls use the objects it sets, and ApplySkin passes
    // Engine on.
    SetupTheme();
    Engine->Loaded();
    ThemeForm->Loaded();
    ApplySkin(this);
}

void TServerDialog::Notification(TComponent* Component, TOperation Operation) {
    TFormWithHelp::Notification(Component, Operation);
    if (Operation == opRemove) {
        // The dialog's own references go with the objects.
        if (Component == Engine) Engine = nullptr;
        // Cleared so that no later call uses a component that is going away.
        if (Component == ThemeForm) ThemeForm = nullptr;
        return;
    }
    // During loading nothing is skinned one by one, since Loaded skins the whole dialog
    // afterwards.
    if (As<TControl>(Component) && !ComponentState().Contains(csLoading)) ApplySkin(Component);
}

void TServerDialog::CMControlListChange(TMessage& Message) {
    // The low byte of LParam is the inserting flag; removals go straight to the inherited
    // handling.
    if ((Message.LParam & 0xFF) != 0) ApplySkin(reinterpret_cast<TControl*>(Message.WParam));
    DispatchFrom(ClassRecord.Parent, Message);
}

void TServerDialog::SetupTheme() {
    // Measured before the theme alters the frame, for the correction at the end. If the client
    // width falls from 400 to 392 in a window 408 wide, the new width is 408 + 400 - 392 = 416.
    const int clientWidth = ClientWidth();
    const int clientHeight = ClientHeight();

    // From the last component to the first, so that the lowest index wins.
    skin::TTeThemeEngine* foundEngine = nullptr;
    skin::TTeThemeForm* foundForm = nullptr;
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        if (auto* e = As<skin::TTeThemeEngine>(Components(i))) foundEngine = e;
        if (auto* f = As<skin::TTeThemeForm>(Components(i))) foundForm = f;
    }

    // A new engine is owned by the dialog and is freed with it.
    Engine = foundEngine ? foundEngine : new skin::TTeThemeEngine(this);
    const bool resizable = BorderStyle() == bsSizeable || BorderStyle() == bsSizeToolWin;
    Engine->SetDeltaBrightness(0);
    Engine->SetDeltaHue(0);
    if (Rt_Util::IsWinXPOrLater()) {
        Engine->SetTheme(new skin::TTeThemeXP);
        Engine->SetUseNativeXPTheme(true);
    } else {
        Engine->SetTheme(new skin::TTeThemeLuna);
    }

    const bool createdForm = foundForm == nullptr;
    ThemeForm = foundForm ? foundForm : new skin::TTeThemeForm(this);
    for (const TThemeFormSetting& s : ThemeFormSettings) {
        const TPropInfo* prop = GetPropInfo(ThemeForm, s.Property);
        // A property that the theme form does not have is passed over.
        if (!prop) continue;
        switch (s.Source) {
            case TSettingSource::Constant: SetOrdProp(ThemeForm, prop, s.Value); break;
            case TSettingSource::BorderIcons: SetOrdProp(ThemeForm, prop, ThemeBorderIcons().Value()); break;
            case TSettingSource::Engine: SetObjectProp(ThemeForm, prop, Engine); break;
            case TSettingSource::Resizable:
                // A theme form that came with the dialog keeps its own CanResize.
                if (createdForm) SetOrdProp(ThemeForm, prop, resizable);
                break;
        }
    }

    // The themed frame changed the client area: give the window back its client size.
    SetBounds(Left(), Top(), Width() + clientWidth - ClientWidth(), Height() + clientHeight - ClientHeight());
}

// Recurses through child controls and then owned components. A control that is both is visited
// twice, so each change made here must give the same result when repeated.
void TServerDialog::ApplySkin(TComponent* Control) {
    if (!Control) return;
    if (const TPropInfo* prop = GetPropInfo(Control, "ThemeEngine"); prop && prop->Kind == TPropKind::Object)
        SetObjectProp(Control, prop, Engine);
    if (auto* w = As<TWinControl>(Control))
        for (int i = 0; i < w->ControlCount(); ++i) ApplySkin(w->Controls(i));
    for (int i = 0; i < Control->ComponentCount(); ++i) ApplySkin(Control->Components(i));

    if (auto* label = As<TLabel>(Control)) RestyleGrayText(label);
    if (auto* check = As<skin::TTeThemeCheckBox>(Control)) {
        check->SetHeight(19);
        RestyleGrayText(check);
    }
    if (auto* edit = As<XPEdits2::TCustomXPEdit>(Control)) {
        TWinControl* parent = edit->Parent();
        // Only the direct parent counts: an edit on a plain panel inside a group box still gets
        // blue text.
        if (As<skin::TTeThemeGroupBox>(parent) || As<TCustomFrame>(parent)) {
            edit->Colors()->SetFrameColor(clBtnShadow);
            edit->Colors()->SetColor(clWindow);
            edit->Font()->SetColor(clWindowText);
            edit->SetTransparent(false);
        } else {
            edit->Font()->SetColor(clBlue);
        }
    }
}

void CLASSLIB_CALL TServerDialog::CMShowingChanged(TObject* Self, TMessage& Message) {
    auto* dialog = static_cast<TServerDialog*>(Self);
    if (!dialog->Showing() || dialog->Position() == poDesigned) {
        dialog->DispatchFrom(ClassRecord.Parent, Message);
        return;
    }
    // Shown where Create centred it: the class library's own positioning is skipped.
    dialog->SetFormState(dialog->FormState() + fsShowing);
    // The destructor takes fsShowing off again on every way out, after ShowWindow or when an
    // exception leaves the function.
    struct TClearShowing {
        TServerDialog* d;
        ~TClearShowing() { d->SetFormState(d->FormState() - fsShowing); }
    } clear{dialog};
    try {
        dialog->DoShow();
    } catch (...) {
        // An error in the form's show event is reported here, and the window is still shown below.
        Application()->HandleException(dialog);
    }
    ShowWindow(dialog->Handle(), Rt_forms::ShowCommands(dialog->WindowState()));
}

namespace Rt_forms {

int ShowCommands(TWindowState State) {
    static constexpr int Commands[] = {
        SW_SHOWNORMAL,       // wsNormal
        SW_SHOWMINNOACTIVE,  // wsMinimized
        SW_SHOWMAXIMIZED,    // wsMaximized
    };
    // Commands is indexed by the state's value, so its order must follow the enumeration. A
    // negative value becomes a large unsigned one and gets the normal command too.
    const auto i = static_cast<unsigned>(State);
    return i < sizeof Commands / sizeof Commands[0] ? Commands[i] : SW_SHOWNORMAL;
}

void CenterOnActiveMonitor(TCustomForm* Form) {
    TMonitor* monitor = Screen()->MonitorFromWindow(SystemCalls.GetActiveWindow(), mdNearest);
    if (!monitor) return;
    // Monitors left of the primary one have negative coordinates: from -1280 to 0, a form 400 wide
    // gets x = (-1280 - 400) / 2 = -840, leaving 440 on both sides.
    const TRect r = monitor->BoundsRect();
    // Integer division truncates toward zero, as the halving must.
    Form->SetBounds((r.left + r.right - Form->Width()) / 2, (r.top + r.bottom - Form->Height()) / 2, Form->Width(),
                    Form->Height());
}

}  // namespace Rt_forms
