/*
 * Implements simple themed controls that paint themselves with canvas calls, and the two-way link
 * between a tab control and its pages. A page holds a pointer to its control while the control
 * lists its pages and the active one; SetTabControl changes both sides together, and both
 * destructors undo the link. The engine reference is kept through free notifications, so it drops
 * to null when the engine is removed. The painting here takes its colours from the control and the
 * system colours, not from the engine.
 */
#include "skin/TeControls.h"

#include <algorithm>

#include "classlib/TypInfo.h"

namespace skin {

using namespace classlib;

// Expands to the engine setter, the removal handler and the published table of one control class.
// The setter withdraws its notification from the old engine before it registers with the new one,
// so only the current engine reports its removal. Each use must be followed by a class definition
// that takes the published table.
#define SKIN_THEME_ENGINE_DEFINITIONS(Class)                                        \
    void Class::SetThemeEngine(TTeThemeEngine* Value) {                             \
        if (Value == FThemeEngine) return;                                          \
        if (FThemeEngine) RemoveFreeNotification(FThemeEngine);                     \
        FThemeEngine = Value;                                                       \
        if (Value) Value->FreeNotification(this);                                   \
    }                                                                               \
    void Class::Notification(TComponent* Component, TOperation Operation) {         \
        inherited::Notification(Component, Operation);                             \
        if (Operation == opRemove && Component == FThemeEngine) FThemeEngine = nullptr; \
    }                                                                               \
    BEGIN_PUBLISHED(Class)                                                          \
    PUBLISHED_OBJECT(Class, ThemeEngine, TTeThemeEngine)                            \
    END_PUBLISHED(Class)

namespace {

// Text is drawn over whatever is already painted, and DT_NOPREFIX makes an ampersand appear as
// itself instead of underlining the next letter.
void DrawCaption(TCanvas* Canvas, TFont* Font, const std::string& Text, TRect R, UINT Format) {
    Canvas->SetFont(Font);
    HDC dc = Canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, Text.c_str(), static_cast<int>(Text.size()), &R, Format | DT_NOPREFIX);
}

}  // namespace

// ---- TTeThemeCheckBox ---------------------------------------------------------------

SKIN_THEME_ENGINE_DEFINITIONS(TTeThemeCheckBox)
BEGIN_MESSAGE_TABLE(TTeThemeCheckBox)
    MESSAGE_METHOD(CM_TEXTCHANGED, CMTextChanged)
END_MESSAGE_TABLE_PUBLISHED(TTeThemeCheckBox)

TTeThemeCheckBox::TTeThemeCheckBox(TComponent* Owner) : TCustomControl(Owner) {
    FWidth = 97;
    FHeight = 17;
    SetTabStop(true);
}

void TTeThemeCheckBox::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    Invalidate();
}

void TTeThemeCheckBox::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    // The box is centred vertically: at the default height of 17, top is 2, the box covers y 2 to
    // 15 and the tick runs from (3, 8) over (5, 11) to (10, 5).
    const int box = 13, top = (r.bottom - box) / 2;
    c->Brush()->SetColor(clWindow);
    c->FillRect(Rect(0, top, box, top + box));
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(Rect(0, top, box, top + box));
    if (FChecked) {
        c->Pen()->SetColor(clWindowText);
        c->MoveTo(3, top + 6);
        c->LineTo(5, top + 9);
        c->LineTo(10, top + 3);
    }
    // The caption starts 4 pixels right of the box, at x 17.
    DrawCaption(c, Font(), Text(), Rect(box + 4, 0, r.right, r.bottom),
                DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void TTeThemeCheckBox::CMTextChanged(TMessage& Message) { Invalidate(); }

// ---- TTeThemeGroupBox ---------------------------------------------------------------

SKIN_THEME_ENGINE_DEFINITIONS(TTeThemeGroupBox)
DEFINE_CLASS_PUBLISHED(TTeThemeGroupBox)

TTeThemeGroupBox::TTeThemeGroupBox(TComponent* Owner) : TCustomControl(Owner) {
    // The style is added to the inherited set, so that other controls can be placed inside the
    // box.
    SetControlStyle(ControlStyle() + csAcceptsControls);
    FWidth = 185;
    FHeight = 105;
}

void TTeThemeGroupBox::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Brush()->SetColor(clBtnShadow);
    // The frame's top edge lies at y 6, within the caption's strip of y 0 to 14, so the caption
    // sits on the line.
    c->FrameRect(Rect(0, 6, r.right, r.bottom));
    DrawCaption(c, Font(), Text(), Rect(8, 0, r.right - 8, 14), DT_LEFT | DT_TOP | DT_SINGLELINE);
}

// ---- Tabs ---------------------------------------------------------------------------

SKIN_THEME_ENGINE_DEFINITIONS(TKsCustomTabSheet)
DEFINE_CLASS_PUBLISHED(TKsCustomTabSheet)

TKsCustomTabSheet::TKsCustomTabSheet(TComponent* Owner) : TCustomControl(Owner) {
    SetControlStyle(ControlStyle() + csAcceptsControls);
}

// Leaves the page list first, so the tab control keeps no pointer to a destroyed page.
TKsCustomTabSheet::~TKsCustomTabSheet() { SetTabControl(nullptr); }

// A page joins its tab control's pages as its child, hidden unless it is made active.
void TKsCustomTabSheet::SetTabControl(TKsCustomTabControl* Value) {
    if (Value == FTabControl) return;
    // Leaving the old control also clears its active page if that was this one; no other page is
    // activated in its place.
    if (FTabControl) {
        auto& pages = FTabControl->FPages;
        pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
        if (FTabControl->FActivePage == this) FTabControl->FActivePage = nullptr;
    }
    FTabControl = Value;
    if (!Value) return;
    Value->FPages.push_back(this);
    // Hidden before it gets its parent, so that a new page does not show over the active one.
    SetVisible(false);
    SetParent(Value);
}

// The index is looked up in the list on each call, so it shifts when an earlier page leaves: the
// page at 2 becomes 1 once page 0 is gone. A page without a tab control gives -1.
int TKsCustomTabSheet::PageIndex() const {
    if (!FTabControl) return -1;
    auto& pages = FTabControl->FPages;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TKsCustomTabSheet::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

SKIN_THEME_ENGINE_DEFINITIONS(TKsCustomTabControl)
DEFINE_CLASS_PUBLISHED(TKsCustomTabControl)

TKsCustomTabControl::TKsCustomTabControl(TComponent* Owner) : TCustomControl(Owner) {
    SetControlStyle(ControlStyle() + csAcceptsControls);
    FWidth = 289;
    FHeight = 193;
}

TKsCustomTabControl::~TKsCustomTabControl() {
    // Pages can outlive this control. With their pointer cleared, their own destructors find
    // nothing to leave and do not touch the destroyed list.
    for (auto* page : FPages) page->FTabControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

void TKsCustomTabControl::SetActivePage(TKsCustomTabSheet* Value) {
    // A page of another control is ignored and the active page stays; null is accepted and hides
    // all the pages.
    if (Value && Value->FTabControl != this) return;
    FActivePage = Value;
    for (auto* page : FPages) page->SetVisible(page == Value);
}

int TKsCustomTabControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TKsCustomTabControl::SetActivePageIndex(int Value) {
    // With three pages, 0 to 2 select a page, while -1 or 3 pass null and so deactivate the
    // current one.
    SetActivePage(Value >= 0 && Value < PageCount() ? FPages[static_cast<std::size_t>(Value)] : nullptr);
}

void TKsCustomTabControl::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(ClientRect());
}

}  // namespace skin
