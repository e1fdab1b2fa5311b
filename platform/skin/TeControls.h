// Themed controls of the skinning pack. Each publishes "ThemeEngine".
#pragma once

#include <vector>

#include "classlib/Controls.h"
#include "skin/TeTheme.h"

namespace skin {

// The engine reference that every themed control has, cleared when the engine goes.
#define SKIN_THEME_ENGINE_PROPERTY                                                      \
public:                                                                                 \
    TTeThemeEngine* ThemeEngine() const { return FThemeEngine; }                        \
    void SetThemeEngine(TTeThemeEngine* Value);                                         \
    void Notification(TComponent* Component, classlib::TOperation Operation) override; \
                                                                                        \
private:                                                                                \
    TTeThemeEngine* FThemeEngine = nullptr;                                             \
                                                                                        \
public:

class TTeThemeCheckBox : public classlib::TCustomControl {
    CLASSLIB_CLASS(TTeThemeCheckBox, classlib::TCustomControl)
    SKIN_THEME_ENGINE_PROPERTY
    explicit TTeThemeCheckBox(TComponent* Owner);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);

protected:
    void Paint() override;
    void CMTextChanged(classlib::TMessage& Message);

private:
    bool FChecked = false;
};

class TTeThemeGroupBox : public classlib::TCustomControl {
    CLASSLIB_CLASS(TTeThemeGroupBox, classlib::TCustomControl)
    SKIN_THEME_ENGINE_PROPERTY
    explicit TTeThemeGroupBox(TComponent* Owner);

protected:
    void Paint() override;
};

class TKsCustomTabControl;

// A page of a tab control; TabControl places it there.
class TKsCustomTabSheet : public classlib::TCustomControl {
    CLASSLIB_CLASS(TKsCustomTabSheet, classlib::TCustomControl)
    SKIN_THEME_ENGINE_PROPERTY
    explicit TKsCustomTabSheet(TComponent* Owner);
    ~TKsCustomTabSheet() override;
    TKsCustomTabControl* TabControl() const { return FTabControl; }
    void SetTabControl(TKsCustomTabControl* Value);
    int PageIndex() const;

protected:
    void Paint() override;

private:
    friend class TKsCustomTabControl;
    TKsCustomTabControl* FTabControl = nullptr;
};

// A control of pages, of which one (or none) is active and visible.
class TKsCustomTabControl : public classlib::TCustomControl {
    CLASSLIB_CLASS(TKsCustomTabControl, classlib::TCustomControl)
    SKIN_THEME_ENGINE_PROPERTY
    explicit TKsCustomTabControl(TComponent* Owner);
    ~TKsCustomTabControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TKsCustomTabSheet* Pages(int Index) const { return FPages.at(static_cast<std::size_t>(Index)); }
    // The active page, null when there is none.
    TKsCustomTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TKsCustomTabSheet* Value);
    // The active page's index, -1 when there is none; an index out of range makes none
    // active.
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);

protected:
    void Paint() override;

private:
    friend class TKsCustomTabSheet;
    std::vector<TKsCustomTabSheet*> FPages;
    TKsCustomTabSheet* FActivePage = nullptr;
};

}  // namespace skin
