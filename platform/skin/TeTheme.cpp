/*
 * Thickens and paints the window frame of the form that owns a TTeThemeForm, and publishes that
 * component's properties for access by name. Activation hooks the form's WindowProc once; from
 * then on FActive alone decides whether the hook alters the frame. Every switch ends in
 * FrameChanged, which makes Windows ask for the client area again and so brings the hook into
 * play. The face colour comes from the engine's theme at each paint.
 */
#include "skin/TeTheme.h"

#include "classlib/TypInfo.h"

namespace skin {

using namespace classlib;

DEFINE_CLASS(TTeTheme)
DEFINE_CLASS(TTeThemeXP)
DEFINE_CLASS(TTeThemeLuna)
DEFINE_CLASS(TTeThemeEngine)

TColor TTeTheme::GetColor(int Index) const { return Index == TeColorFace ? FaceColor() : clNone; }

void TTeThemeEngine::Loaded() {
    TComponent::Loaded();
    ++FLoadedCount;
}

// ---- TTeThemeForm -------------------------------------------------------------------

BEGIN_PUBLISHED(TTeThemeForm)
    PUBLISHED_ORDINAL(TTeThemeForm, Active)
    PUBLISHED_ORDINAL(TTeThemeForm, Blend)
    PUBLISHED_ORDINAL(TTeThemeForm, BlendValue)
    PUBLISHED_ORDINAL(TTeThemeForm, BorderIcons)
    PUBLISHED_ORDINAL(TTeThemeForm, BorderStyle)
    PUBLISHED_ORDINAL(TTeThemeForm, DropShadow)
    PUBLISHED_ORDINAL(TTeThemeForm, ShadowWidth)
    PUBLISHED_ORDINAL(TTeThemeForm, Magnetic)
    PUBLISHED_ORDINAL(TTeThemeForm, MagneticValue)
    PUBLISHED_ORDINAL(TTeThemeForm, SimpleDrag)
    PUBLISHED_ORDINAL(TTeThemeForm, ShowAnimation)
    PUBLISHED_ORDINAL(TTeThemeForm, ShowAnimationTime)
    PUBLISHED_ORDINAL(TTeThemeForm, StayOnTop)
    PUBLISHED_ORDINAL(TTeThemeForm, SysMenuBlend)
    PUBLISHED_ORDINAL(TTeThemeForm, SysMenuBlendValue)
    PUBLISHED_ORDINAL(TTeThemeForm, SysMenuDropShadow)
    PUBLISHED_ORDINAL(TTeThemeForm, SysMenuShadowWidth)
    PUBLISHED_ORDINAL(TTeThemeForm, SysMenuShowAnimation)
    PUBLISHED_ORDINAL(TTeThemeForm, SysMenuShowAnimationTime)
    PUBLISHED_ORDINAL(TTeThemeForm, WindowState)
    PUBLISHED_OBJECT(TTeThemeForm, ThemeEngine, TTeThemeEngine)
    PUBLISHED_ORDINAL(TTeThemeForm, CanMove)
    PUBLISHED_ORDINAL(TTeThemeForm, CanResize)
END_PUBLISHED(TTeThemeForm)
DEFINE_CLASS_PUBLISHED(TTeThemeForm)

TTeThemeForm::TTeThemeForm(TComponent* Owner) : TComponent(Owner) {}

// The owner's frame goes back to its own, unless the owner is going away itself.
TTeThemeForm::~TTeThemeForm() {
    // Done before the early return, so that the engine's notification is withdrawn on either path.
    SetThemeEngine(nullptr);
    if (!FForm || FForm->ComponentState().Contains(csDestroying)) return;
    // The saved handler goes back before FrameChanged, so the new client area is calculated
    // without the hook, which captures this object.
    FForm->WindowProc = FSavedWindowProc;
    if (FActive) {
        FActive = false;
        FrameChanged();
    }
}

void TTeThemeForm::SetActive(bool Value) {
    if (Value == FActive) return;
    // FActive and the hook must both be in place before FrameChanged, because SetWindowPos sends
    // WM_NCCALCSIZE before it returns.
    FActive = Value;
    if (Value) Attach();
    FrameChanged();
}

// Takes over the owner form's message handling once: the frame grows in WM_NCCALCSIZE.
void TTeThemeForm::Attach() {
    // A second activation finds the form already hooked; wrapping it again would make the handler
    // call itself. With an owner that is not a form, FForm stays null and nothing is hooked.
    if (FForm) return;
    FForm = dynamic_cast<TCustomForm*>(Owner());
    if (!FForm) return;
    FSavedWindowProc = FForm->WindowProc;
    FForm->WindowProc = [this](TMessage& m) {
        // The earlier handler runs first: it leaves the normal client rectangle in the message,
        // which is then shrunk, and it draws the normal frame that PaintFrame adds to.
        FSavedWindowProc(m);
        if (FActive && m.Msg == WM_NCPAINT) PaintFrame();
        if (!FActive || m.Msg != WM_NCCALCSIZE) return;
        // A nonzero WParam means that LParam points to NCCALCSIZE_PARAMS, whose first rectangle is
        // the one to change; otherwise it points to a single RECT.
        RECT& r = m.WParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : *reinterpret_cast<RECT*>(m.LParam);
        // A client area of 400 by 300 becomes 394 by 286. The limits keep a tiny one from turning
        // inside out: left 100 and right 102 both end at 102.
        r.left = std::min(r.left + FrameExtra, r.right);
        r.right = std::max(r.right - FrameExtra, r.left);
        r.top = std::min(r.top + FrameExtra + CaptionExtra, r.bottom);
        r.bottom = std::max(r.bottom - FrameExtra, r.top);
    };
}

// The frame's extra width, in the theme's face colour, around the client area.
void TTeThemeForm::PaintFrame() {
    HWND window = FForm->Handle();
    RECT bounds{}, client{};
    GetWindowRect(window, &bounds);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // A window device context has its origin at the window's corner, so the client rectangle is
    // moved there: a window at (100, 100) with its client origin at (111, 141) gives (11, 41), and
    // the ring starts at (8, 30).
    OffsetRect(&client, origin.x - bounds.left, origin.y - bounds.top);
    RECT ring{client.left - FrameExtra, client.top - FrameExtra - CaptionExtra, client.right + FrameExtra,
              client.bottom + FrameExtra};
    TTeTheme* theme = FThemeEngine ? FThemeEngine->Theme() : nullptr;
    HDC dc = GetWindowDC(window);
    // The client area is cut out of the clip region, so filling the whole ring rectangle colours
    // only the border.
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    HBRUSH brush = CreateSolidBrush(classlib::ColorToRGB(theme ? theme->GetColor(TeColorFace) : classlib::clBtnFace));
    FillRect(dc, &ring, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

void TTeThemeForm::FrameChanged() {
    if (FForm && FForm->HandleAllocated())
        SetWindowPos(FForm->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TTeThemeForm::SetThemeEngine(TTeThemeEngine* Value) {
    if (Value == FThemeEngine) return;
    if (FThemeEngine) RemoveFreeNotification(FThemeEngine);
    FThemeEngine = Value;
    if (Value) Value->FreeNotification(this);
}

void TTeThemeForm::Notification(TComponent* Component, TOperation Operation) {
    TComponent::Notification(Component, Operation);
    if (Operation == opRemove && Component == FThemeEngine) FThemeEngine = nullptr;
}

void TTeThemeForm::Loaded() {
    TComponent::Loaded();
    ++FLoadedCount;
}

}  // namespace skin
