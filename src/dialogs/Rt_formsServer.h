// The base class of plug-in dialogs: owned by the host's main window, with the caption's
// help button, centred on the monitor of the active window, and wearing the skinning
// pack's theme, which it also gives to every control placed on it.
#pragma once

#include <cstdint>

#include "classlib/Forms.h"
#include "dialogs/Rt_forms.h"
#include "skin/TeTheme.h"

class TServerDialog : public TFormWithHelp {
    CLASSLIB_CLASS(TServerDialog, TFormWithHelp)
    // Create: the stored definition is read (and Loaded runs), then the dialog is centred.
    explicit TServerDialog(classlib::TComponent* Owner);
    // CreateNew: no definition, no theme, no centring.
    TServerDialog(classlib::TComponent* Owner, int Dummy);
    ~TServerDialog() override;
    void AfterConstruction() override;

    // Owned by the dialog, from its definition or made by SetupTheme; empty until then.
    skin::TTeThemeEngine* Engine = nullptr;
    skin::TTeThemeForm* ThemeForm = nullptr;

    virtual std::int32_t GetDialogValue();
    // The caption buttons of the theme form.
    virtual skin::TTeBorderIcons ThemeBorderIcons();

    void Loaded() override;
    void Notification(classlib::TComponent* Component, classlib::TOperation Operation) override;

    // Finds or makes the theme engine and theme form and sets them up, keeping the
    // client size.
    void SetupTheme();
    // Restyles Control, its children and its owned components for the dialog's theme.
    void ApplySkin(classlib::TComponent* Control);

    static void CLASSLIB_CALL CMShowingChanged(classlib::TObject* Self, classlib::TMessage& Message);

protected:
    void CreateParams(classlib::TCreateParams& Params) override;
    void CMControlListChange(classlib::TMessage& Message);

private:
    bool FCentreWhenCreated;
};

namespace Rt_forms {

// The ShowWindow command of each window state.
int ShowCommands(classlib::TWindowState State);

// Centres Form on the whole bounds of the monitor nearest to the active window.
void CenterOnActiveMonitor(classlib::TCustomForm* Form);

}  // namespace Rt_forms
