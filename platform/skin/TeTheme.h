// The skinning pack's theme engine, its themes and the theme form that skins a form's
// window frame.
#pragma once

#include <memory>

#include "classlib/Forms.h"

namespace skin {

using classlib::TColor;
using classlib::TComponent;

// A theme: the pack's colour lookup by number.
class TTeTheme : public classlib::TPersistent {
    CLASSLIB_CLASS(TTeTheme, classlib::TPersistent)
    // Colour number Index of the theme; 11 is the dialog face. clNone for numbers the
    // theme does not define.
    virtual TColor GetColor(int Index) const;

protected:
    virtual TColor FaceColor() const = 0;
};

// The theme drawn with the system's own colours.
class TTeThemeXP : public TTeTheme {
    CLASSLIB_CLASS(TTeThemeXP, TTeTheme)

protected:
    TColor FaceColor() const override { return classlib::clBtnFace; }
};

// The theme of the blue desktop style.
class TTeThemeLuna : public TTeTheme {
    CLASSLIB_CLASS(TTeThemeLuna, TTeTheme)

protected:
    TColor FaceColor() const override { return 0x00DEEBEF; }  // RGB (239, 235, 222)
};

constexpr int TeColorFace = 11;

class TTeThemeEngine : public TComponent {
    CLASSLIB_CLASS(TTeThemeEngine, TComponent)
    explicit TTeThemeEngine(TComponent* Owner) : TComponent(Owner) {}

    int DeltaBrightness() const { return FDeltaBrightness; }
    void SetDeltaBrightness(int Value) { FDeltaBrightness = Value; }
    int DeltaHue() const { return FDeltaHue; }
    void SetDeltaHue(int Value) { FDeltaHue = Value; }
    // The engine owns its theme: a new one frees the one before.
    TTeTheme* Theme() const { return FTheme.get(); }
    void SetTheme(TTeTheme* Value) { FTheme.reset(Value); }
    bool UseNativeXPTheme() const { return FUseNativeXPTheme; }
    void SetUseNativeXPTheme(bool Value) { FUseNativeXPTheme = Value; }
    // How often Loaded has run, for those who check that it did.
    int LoadedCount() const { return FLoadedCount; }
    void Loaded() override;

private:
    int FDeltaBrightness = 0;
    int FDeltaHue = 0;
    std::unique_ptr<TTeTheme> FTheme;
    bool FUseNativeXPTheme = false;
    int FLoadedCount = 0;
};

enum TTeBorderIcon { kbiClose, kbiHelp, kbiMinimize, kbiMaximize, kbiSystemMenu };
using TTeBorderIcons = classlib::TSet<TTeBorderIcon>;
enum TTeFormBorderStyle { kbsStandard, kbsNone, kbsToolWindow };
enum TTeAnimation { kaNone, kaFade, kaSlide };
enum TTeWindowState { kwsNormal, kwsMinimized, kwsMaximized };

#define SKIN_PROPERTY(Type, Name, Default)           \
public:                                              \
    Type Name() const { return F##Name; }            \
    void Set##Name(Type Value) { F##Name = Value; }  \
                                                     \
private:                                             \
    Type F##Name = Default;

// Skins the window frame of the form that owns it. While Active, the form's window
// has a thicker frame (FrameExtra pixels more on every side, CaptionExtra more at the
// top), so its client area is smaller for the same window size.
class TTeThemeForm : public TComponent {
    CLASSLIB_CLASS(TTeThemeForm, TComponent)
    explicit TTeThemeForm(TComponent* Owner);
    ~TTeThemeForm() override;

    static constexpr int FrameExtra = 3;
    static constexpr int CaptionExtra = 8;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TTeThemeEngine* ThemeEngine() const { return FThemeEngine; }
    void SetThemeEngine(TTeThemeEngine* Value);
    int LoadedCount() const { return FLoadedCount; }
    void Loaded() override;
    void Notification(TComponent* Component, classlib::TOperation Operation) override;

    SKIN_PROPERTY(bool, Blend, false)
    SKIN_PROPERTY(int, BlendValue, 200)
    SKIN_PROPERTY(TTeBorderIcons, BorderIcons, (TTeBorderIcons{kbiClose, kbiMinimize, kbiMaximize, kbiSystemMenu}))
    SKIN_PROPERTY(TTeFormBorderStyle, BorderStyle, kbsNone)
    SKIN_PROPERTY(bool, DropShadow, true)
    SKIN_PROPERTY(int, ShadowWidth, 6)
    SKIN_PROPERTY(bool, Magnetic, false)
    SKIN_PROPERTY(int, MagneticValue, 10)
    SKIN_PROPERTY(bool, SimpleDrag, true)
    SKIN_PROPERTY(TTeAnimation, ShowAnimation, kaFade)
    SKIN_PROPERTY(int, ShowAnimationTime, 250)
    SKIN_PROPERTY(bool, StayOnTop, true)
    SKIN_PROPERTY(bool, SysMenuBlend, true)
    SKIN_PROPERTY(int, SysMenuBlendValue, 200)
    SKIN_PROPERTY(bool, SysMenuDropShadow, true)
    SKIN_PROPERTY(int, SysMenuShadowWidth, 6)
    SKIN_PROPERTY(TTeAnimation, SysMenuShowAnimation, kaFade)
    SKIN_PROPERTY(int, SysMenuShowAnimationTime, 150)
    SKIN_PROPERTY(TTeWindowState, WindowState, kwsMaximized)
    SKIN_PROPERTY(bool, CanMove, false)
    SKIN_PROPERTY(bool, CanResize, false)

private:
    void Attach();
    void FrameChanged();
    void PaintFrame();
    bool FActive = false;
    TTeThemeEngine* FThemeEngine = nullptr;
    classlib::TCustomForm* FForm = nullptr;
    classlib::TWndMethod FSavedWindowProc;
    int FLoadedCount = 0;
};

}  // namespace skin
