#include "dialogs/XPEdits2.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/Clipbrd.h"
#include "classlib/Forms.h"
#include "classlib/Messages.h"
#include "classlib/SystemCalls.h"
#include "classlib/TypInfo.h"
#include "dialogs/XPUtils.h"

namespace XPEdits2 {

using namespace classlib;

namespace {

constexpr std::int32_t RunLength = TCustomXPEdit::RunLength;

std::int32_t Length(const std::string& S) { return static_cast<std::int32_t>(S.size()); }

// Count characters of S from Index, cut to what S holds, as the string routines of the
// class library do: out-of-range arguments never reach outside the string.
std::string Copy(const std::string& S, std::int32_t Index, std::int32_t Count) {
    Index = std::clamp(Index, 0, Length(S));
    Count = std::clamp(Count, 0, Length(S) - Index);
    return S.substr(static_cast<std::size_t>(Index), static_cast<std::size_t>(Count));
}

void Delete(std::string& S, std::int32_t Index, std::int32_t Count) {
    if (Index < 0 || Index >= Length(S) || Count <= 0) return;
    S.erase(static_cast<std::size_t>(Index), static_cast<std::size_t>(std::min(Count, Length(S) - Index)));
}

// The width of character K of a measured run.
int CharWidth(const int (&Extents)[RunLength], std::int32_t K) {
    return K == 0 ? Extents[0] : Extents[K] - Extents[K - 1];
}

}  // namespace

// ---- TXPEditColors ------------------------------------------------------------------

BEGIN_PUBLISHED(TXPEditColors)
    PUBLISHED_ORDINAL_DEFAULT(TXPEditColors, Color, TXPEditColors::DefaultColor)
    PUBLISHED_ORDINAL_DEFAULT(TXPEditColors, FrameColor, TXPEditColors::DefaultFrameColor)
    PUBLISHED_ORDINAL_DEFAULT(TXPEditColors, DisabledDarkColor, TXPEditColors::DefaultDisabledDarkColor)
    PUBLISHED_ORDINAL_DEFAULT(TXPEditColors, DisabledLightColor, TXPEditColors::DefaultDisabledLightColor)
END_PUBLISHED(TXPEditColors)
DEFINE_CLASS_PUBLISHED(TXPEditColors)

TXPEditColors::TXPEditColors(TCustomXPEdit* Owner)
    : FOwner(Owner),
      FColor(DefaultColor),
      FFrameColor(DefaultFrameColor),
      FDisabledDarkColor(DefaultDisabledDarkColor),
      FDisabledLightColor(DefaultDisabledLightColor) {}

void TXPEditColors::Assign(TPersistent* Source) {
    if (Source && Source->InheritsFrom(&TXPEditColors::ClassRecord)) {
        auto* s = static_cast<TXPEditColors*>(Source);
        SetColor(s->FColor);
        SetFrameColor(s->FFrameColor);
        SetDisabledDarkColor(s->FDisabledDarkColor);
        SetDisabledLightColor(s->FDisabledLightColor);
        return;
    }
    inherited::Assign(Source);
}

void TXPEditColors::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    FOwner->SetColor(Value);
}

void TXPEditColors::SetRepainting(TColor& Field, TColor Value) {
    if (Value == Field) return;
    Field = Value;
    FOwner->Invalidate();
}

void TXPEditColors::SetFrameColor(TColor Value) { SetRepainting(FFrameColor, Value); }
void TXPEditColors::SetDisabledDarkColor(TColor Value) { SetRepainting(FDisabledDarkColor, Value); }
void TXPEditColors::SetDisabledLightColor(TColor Value) { SetRepainting(FDisabledLightColor, Value); }

// ---- TCustomXPEdit: messages ----------------------------------------------------------

BEGIN_MESSAGE_TABLE(TCustomXPEdit)
    MESSAGE_METHOD(WM_SETFOCUS, WMSetFocus)
    MESSAGE_METHOD(WM_KILLFOCUS, WMKillFocus)
    MESSAGE_METHOD(WM_CANCELMODE, WMCancelMode)
    MESSAGE_METHOD(WM_ERASEBKGND, WMEraseBkgnd)
    MESSAGE_METHOD(WM_GETDLGCODE, WMGetDlgCode)
    MESSAGE_METHOD(WM_SETCURSOR, WMSetCursor)
    MESSAGE_METHOD(WM_SETTEXT, WMSetText)
    MESSAGE_METHOD(WM_GETTEXT, WMGetText)
    MESSAGE_METHOD(CM_ENABLEDCHANGED, CMEnabledChanged)
    MESSAGE_METHOD(CM_FONTCHANGED, CMFontChanged)
    MESSAGE_METHOD(CM_TEXTCHANGED, CMTextChanged)
    MESSAGE_METHOD(CM_PARENTCOLORCHANGED, CMParentColorChanged)
    MESSAGE_METHOD(CM_ENTER, CMEnter)
    MESSAGE_METHOD(CM_MOUSEENTER, CMMouseEnter)
    MESSAGE_METHOD(CM_MOUSELEAVE, CMMouseLeave)
END_MESSAGE_TABLE(TCustomXPEdit)

#define INHERITED(Message) DispatchFrom(&inherited::ClassRecord, Message)

void TCustomXPEdit::WMSetFocus(TMessage& Message) {
    INHERITED(Message);
    Invalidate();
    CreateEditCaret();
}

void TCustomXPEdit::WMKillFocus(TMessage& Message) {
    DestroyEditCaret();
    INHERITED(Message);
    Invalidate();
}

void TCustomXPEdit::WMCancelMode(TMessage& Message) {
    INHERITED(Message);
    CancelMouseSelect();
}

// Paint covers every pixel itself; a transparent edit wants what lies beneath.
void TCustomXPEdit::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TCustomXPEdit::WMGetDlgCode(TMessage& Message) {
    INHERITED(Message);
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TCustomXPEdit::WMSetCursor(TMessage& Message) {
    INHERITED(Message);
    TPoint p = GetClientCursorPos();
    SetCursor(PtInEditRect(p.x, p.y) ? crIBeam : crDefault);
}

// With OEMConvert the window keeps the text in the OEM character set.
void TCustomXPEdit::WMSetText(TMessage& Message) {
    const auto* text = reinterpret_cast<const char*>(Message.LParam);
    if (FOEMConvert && text) {
        std::string oem(text);
        CharToOemBuffA(text, oem.data(), static_cast<DWORD>(oem.size()));
        TMessage converted = Message;
        converted.LParam = reinterpret_cast<LPARAM>(oem.c_str());
        INHERITED(converted);
        Message.Result = converted.Result;
    } else {
        INHERITED(Message);
    }
    UpdateDisplayText();
}

void TCustomXPEdit::WMGetText(TMessage& Message) {
    INHERITED(Message);
    auto* buffer = reinterpret_cast<char*>(Message.LParam);
    if (FOEMConvert && buffer && Message.Result > 0)
        OemToCharBuffA(buffer, buffer, static_cast<DWORD>(Message.Result));
}

void TCustomXPEdit::CMEnabledChanged(TMessage& Message) {
    INHERITED(Message);
    Invalidate();
}

void TCustomXPEdit::CMFontChanged(TMessage& Message) {
    INHERITED(Message);
    Canvas()->SetFont(Font());
    if (!HandleAllocated()) return;
    UpdateTextHeight();
    if (FAutoSize || Height() < FTextHeight + 6) SetHeight(FTextHeight + 6);
    // The visible counts were measured in the old font; recounting also invalidates.
    SetFirstVisible(FFirstVisible);
    // In the new font the caret may stand past the right edge, where a move to the same
    // position would not scroll: the view follows it now, as after a move.
    SetCaretPosition(FCaretPos);
}

// Text written from outside; an editing operation looks after the view itself.
void TCustomXPEdit::CMTextChanged(TMessage& Message) {
    INHERITED(Message);
    if (FChangingText) return;
    SetFirstVisible(0);
    CaretEnd();
    Change();
}

void TCustomXPEdit::CMParentColorChanged(TMessage& Message) {
    INHERITED(Message);
    if (!ParentColor()) return;
    FColors->SetColor(Color());
    Invalidate();
}

// A click enters with the left button down and must not select everything.
void TCustomXPEdit::CMEnter(TMessage& Message) {
    if (FAutoSelect && !ControlState().Contains(csLButtonDown)) SelectAll();
    INHERITED(Message);
}

void TCustomXPEdit::CMMouseEnter(TMessage& Message) {
    INHERITED(Message);
    SetMouseOver(true);
}

void TCustomXPEdit::CMMouseLeave(TMessage& Message) {
    INHERITED(Message);
    SetMouseOver(false);
}

#undef INHERITED

// ---- TCustomXPEdit: construction --------------------------------------------------------

TCustomXPEdit::TCustomXPEdit(TComponent* Owner) : TCustomControl(Owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csClickEvents, csDoubleClicks} - csOpaque);
    SetWidth(121);
    SetHeight(21);
    SetParentColor(false);
    SetCursor(crDefault);
    SetTabStop(true);
    FReadOnly = false;
    FChangingText = false;
    FAutoSize = true;
    FOEMConvert = false;
    FPasswordChar = '\0';
    FMaxLength = 0;
    FAutoSelect = true;
    FHideSelection = true;
    FCharCase = ecNormal;
    FColors = new TXPEditColors(this);
    FTransparent = false;
    // The colour change clears ParentFont again: the edit keeps a font of its own.
    SetParentFont(true);
    Font()->SetColor(clHotLight);
    Register();
    SetTransparent(true);
}

TCustomXPEdit::~TCustomXPEdit() {
    Unregister();
    delete FColors;
    FColors = nullptr;
}

void TCustomXPEdit::Register() { RegisterXPEdit(this); }
void TCustomXPEdit::Unregister() { UnregisterXPEdit(this); }

void TCustomXPEdit::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    if (FTransparent) Params.ExStyle |= WS_EX_TRANSPARENT;
}

// A new window takes the caret and the view set before it existed.
void TCustomXPEdit::CreateWnd() {
    inherited::CreateWnd();
    SetCaretPosition(FCaretPos);
    SetFirstVisible(FFirstVisible);
    UpdateCaretPos();
    Perform(CM_FONTCHANGED, 0, 0);
}

// The class library keeps Text for the next window, which takes it as its caption
// without WM_SETTEXT; with OEMConvert that is the ANSI form, and every read would
// convert it once more. Stored again through WM_SETTEXT it is kept in the OEM form.
void TCustomXPEdit::DestroyWnd() {
    const std::string text = Text();
    inherited::DestroyWnd();
    if (FOEMConvert) Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomXPEdit::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    RecreateWnd();
}

void TCustomXPEdit::SetMouseOver(bool Value) {
    TFontStyles style = Font()->Style();
    Font()->SetStyle(Value ? style + fsUnderline : style - fsUnderline);
}

void TCustomXPEdit::Change() {
    if (FOnChange) FOnChange(this);
}

// ---- Measuring ------------------------------------------------------------------------

// Without a window nothing is measured: every width is 0.
HDC TCustomXPEdit::MeasureDC() { return HandleAllocated() ? Canvas()->Handle() : nullptr; }

std::int32_t TCustomXPEdit::MeasureRun(std::int32_t Start, std::int32_t Count, int (&Extents)[RunLength]) {
    Start = std::clamp(Start, 0, Length(FDisplayText));
    Count = std::clamp(Count, 0, std::min(RunLength, Length(FDisplayText) - Start));
    HDC dc = MeasureDC();
    SIZE size{0, 0};
    int fit = 0;
    if (!dc || Count <= 0 ||
        !SystemCalls.GetTextExtentExPointA(dc, FDisplayText.data() + Start, Count, 0x7FFFFFFF, &fit, Extents, &size)) {
        std::fill(Extents, Extents + RunLength, 0);
        return 0;
    }
    return size.cx;
}

// Without a window the bounds stand for the client area: asking the window for it would
// make one, and a control without a parent cannot have one.
void TCustomXPEdit::GetEditRect(TRect& Rect) {
    Rect = HandleAllocated() ? ClientRect() : TControl::ClientRect();
    InflateRect(&Rect, -2, -2);
}

std::int32_t TCustomXPEdit::TextAreaWidth(bool IgnoreOverhang) {
    TRect r;
    GetEditRect(r);
    std::int32_t width = r.right - r.left - 2;
    TEXTMETRICA tm;
    HDC dc = IgnoreOverhang ? nullptr : MeasureDC();
    if (dc && GetTextMetricsA(dc, &tm)) width -= tm.tmOverhang;
    return width;
}

std::int32_t TCustomXPEdit::TextWidth(std::int32_t Start, std::int32_t Count) {
    Start = std::clamp(Start, 0, Length(FDisplayText));
    Count = std::clamp(Count, 0, Length(FDisplayText) - Start);
    HDC dc = MeasureDC();
    SIZE size{0, 0};
    if (!dc || Count == 0 || !GetTextExtentPoint32A(dc, FDisplayText.data() + Start, Count, &size)) return 0;
    return size.cx;
}

// Characters from Start that fit into Width: whole runs while they fit; in the first run
// that does not, one at a time, counting the character that crosses the edge when Partly.
std::int32_t TCustomXPEdit::CountFitting(std::int32_t Start, std::int32_t Width, bool Partly) {
    std::int32_t count = 0;
    int extents[RunLength];
    for (std::int32_t i = std::clamp(Start, 0, Length(FDisplayText)); i < Length(FDisplayText);) {
        const std::int32_t n = std::min(RunLength, Length(FDisplayText) - i);
        const std::int32_t total = MeasureRun(i, n, extents);
        if (total <= Width) {
            count += n;
            Width -= total;
            i += n;
            continue;
        }
        for (std::int32_t k = 0; k < n; ++k) {
            const int w = CharWidth(extents, k);
            if (!Partly && w > Width) break;
            Width -= w;
            ++count;
            if (Width < 0) break;
        }
        break;
    }
    return count;
}

std::int32_t TCustomXPEdit::CountVisibleChars(std::int32_t Start) {
    return CountFitting(Start, TextAreaWidth(true), true);
}

std::int32_t TCustomXPEdit::CountFullyVisibleChars(std::int32_t Start) {
    return CountFitting(Start, TextAreaWidth(false), false);
}

// Runs ending at the index, taken from right to left.
std::int32_t TCustomXPEdit::ScrollStartFor(std::int32_t Index) {
    std::int32_t w = TextAreaWidth(false);
    std::int32_t i = std::clamp(Index, 0, Length(FDisplayText));
    int extents[RunLength];
    while (i > 0) {
        const std::int32_t n = std::min(RunLength, i);
        const std::int32_t total = MeasureRun(i - n, n, extents);
        if (total <= w) {
            i -= n;
            w -= total;
            continue;
        }
        for (std::int32_t k = n - 1; k >= 0 && CharWidth(extents, k) <= w; --k) {
            w -= CharWidth(extents, k);
            --i;
        }
        break;
    }
    return i;
}

void TCustomXPEdit::UpdateTextHeight() {
    TEXTMETRICA tm;
    if (GetTextMetricsA(Canvas()->Handle(), &tm)) FTextHeight = tm.tmHeight;
}

void TCustomXPEdit::UpdateDisplayText() {
    FDisplayText = Text();
    if (FPasswordChar != '\0') std::fill(FDisplayText.begin(), FDisplayText.end(), FPasswordChar);
}

// ---- View and caret ------------------------------------------------------------------

void TCustomXPEdit::SetFirstVisible(std::int32_t Index) {
    FFirstVisible = Index;
    if (!HandleAllocated()) return;
    FVisibleChars = CountVisibleChars(Index);
    FFullyVisibleChars = CountFullyVisibleChars(Index);
    Invalidate();
}

// The view moves only when the caret leaves the fully visible range.
void TCustomXPEdit::SetCaretPosition(std::int32_t Pos) {
    FCaretPos = Pos;
    if (!HandleAllocated()) return;
    if (Pos < FFirstVisible)
        SetFirstVisible(Pos);
    else if (Pos > FFirstVisible + FFullyVisibleChars)
        SetFirstVisible(ScrollStartFor(Pos));
    UpdateCaretPos();
}

void TCustomXPEdit::UpdateCaretPos() {
    const int x = TextWidth(FFirstVisible, FCaretPos - FFirstVisible) + 3;
    if (Focused()) SetCaretPos(x, 3);
}

void TCustomXPEdit::CreateEditCaret() {
    SystemCalls.CreateCaret(Handle(), nullptr, 1, FTextHeight);
    UpdateCaretPos();
    SystemCalls.ShowCaret(Handle());
}

void TCustomXPEdit::DestroyEditCaret() {
    SystemCalls.HideCaret(Handle());
    SystemCalls.DestroyCaret();
}

TPoint TCustomXPEdit::GetClientCursorPos() {
    TPoint p{0, 0};
    SystemCalls.GetCursorPos(&p);
    return ScreenToClient(p);
}

// ---- Caret moves and the selection ----------------------------------------------------

bool ShiftKeyDown() { return (SystemCalls.GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

void TCustomXPEdit::ClampPosition(std::int32_t& Pos) const { Pos = std::clamp(Pos, 0, Length(FDisplayText)); }

void TCustomXPEdit::MoveCaret(std::int32_t Pos) {
    ClampPosition(Pos);
    const bool extend = ShiftKeyDown() || FSelecting;
    if (!extend) {
        SetSelLength(0);
        FSelAnchor = Pos;
        FSelEnd = Pos;
    }
    if (Pos == FCaretPos) return;
    if (extend) {
        FSelEnd = Pos;
        Invalidate();
    }
    SetCaretPosition(Pos);
}

std::int32_t TCustomXPEdit::GetSelStart() const { return std::min(FSelAnchor, FSelEnd); }
std::int32_t TCustomXPEdit::GetSelLength() const { return std::abs(FSelEnd - FSelAnchor); }
std::string TCustomXPEdit::GetSelText() { return Copy(Text(), GetSelStart(), GetSelLength()); }

void TCustomXPEdit::SetSelStart(std::int32_t Value) {
    ClampPosition(Value);
    if (Value == GetSelStart()) return;
    SetCaretPosition(Value);
    FSelAnchor = Value;
    SetSelLength(0);
}

// The caret does not move.
void TCustomXPEdit::SetSelLength(std::int32_t Value) {
    if (Value < 0) Value = 0;
    if (GetSelStart() + Value > Length(FDisplayText)) Value = Length(FDisplayText) - GetSelStart();
    if (Value == GetSelLength()) return;
    if (FSelEnd < FSelAnchor) FSelAnchor = FCaretPos;
    FSelEnd = FSelAnchor + Value;
    Invalidate();
}

void TCustomXPEdit::SelectAll() {
    SetSelStart(0);
    SetSelLength(Length(FDisplayText));
    SetCaretPosition(GetSelLength());
}

void TCustomXPEdit::CaretHome() { MoveCaret(0); }
void TCustomXPEdit::CaretEnd() { MoveCaret(Length(FDisplayText)); }
void TCustomXPEdit::CaretLeft() { MoveCaret(FCaretPos - 1); }
void TCustomXPEdit::CaretRight() { MoveCaret(FCaretPos + 1); }
void TCustomXPEdit::CaretWordLeft() { MoveCaret(PrevWordPos()); }
void TCustomXPEdit::CaretWordRight() { MoveCaret(NextWordPos()); }

// Only the space separates words.
std::int32_t TCustomXPEdit::PrevWordPos() {
    const std::string t = Text();
    std::int32_t i = std::min(FCaretPos, Length(t)) - 1;
    while (i >= 0 && t[static_cast<std::size_t>(i)] == ' ') --i;
    while (i >= 0 && t[static_cast<std::size_t>(i)] != ' ') --i;
    return i + 1;
}

// Length + 1 when a scan runs off the end; MoveCaret clamps it.
std::int32_t TCustomXPEdit::NextWordPos() {
    const std::string t = Text();
    std::int32_t i = std::max(FCaretPos, 0);
    while (i < Length(t) && t[static_cast<std::size_t>(i)] != ' ') ++i;
    while (i < Length(t) && t[static_cast<std::size_t>(i)] == ' ') ++i;
    return i < Length(t) ? i : Length(t) + 1;
}

// ---- Editing -------------------------------------------------------------------------

void TCustomXPEdit::ApplyCharCase(std::string& S) const {
    for (char& c : S) {
        if (FCharCase == ecUpperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (FCharCase == ecLowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

void TCustomXPEdit::WriteText(const std::string& T) {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FChangingText};
    FChangingText = true;
    SetText(T);
}

// Deleting at the left edge of the view brings the text before the caret back.
void TCustomXPEdit::ApplyViewRuleA() {
    if (FCaretPos == FFirstVisible) {
        SetFirstVisible(ScrollStartFor(FCaretPos));
        UpdateCaretPos();
    } else {
        SetFirstVisible(FFirstVisible);
    }
}

void TCustomXPEdit::ApplyViewRuleB() {
    if (FCaretPos == FFirstVisible && FCaretPos == Length(FDisplayText)) {
        SetFirstVisible(ScrollStartFor(FCaretPos));
        UpdateCaretPos();
    } else {
        SetFirstVisible(FFirstVisible);
    }
}

void TCustomXPEdit::SetSelText(const std::string& S) {
    if (FReadOnly) return;
    std::string t = Text();
    Delete(t, GetSelStart(), GetSelLength());
    MoveCaret(GetSelStart());
    SetSelLength(0);  // as in DeleteBackward: nothing stays selected over what follows
    std::string s = S;
    if (FMaxLength > 0 && Length(t) + Length(s) > FMaxLength) s = Copy(s, 0, FMaxLength - Length(t));
    ApplyCharCase(s);
    t.insert(static_cast<std::size_t>(std::clamp(FCaretPos, 0, Length(t))), s);
    WriteText(t);
    ApplyViewRuleB();
    SetCaretPosition(FCaretPos + Length(s));
    SetSelStart(FCaretPos);
    Change();
}

void TCustomXPEdit::DeleteForward(std::int32_t N) {
    if (FReadOnly) return;
    std::string t = Text();
    Delete(t, FCaretPos, N);
    WriteText(t);
    ApplyViewRuleB();
    Change();
}

void TCustomXPEdit::DeleteBackward(std::int32_t N) {
    if (FReadOnly || FCaretPos == 0) return;
    MoveCaret(FCaretPos - N);
    // Held Shift leaves the moved-over characters selected; once they are gone that
    // selection would cover the characters after them, and the next key would replace them.
    SetSelLength(0);
    std::string t = Text();
    Delete(t, FCaretPos, N);
    WriteText(t);
    ApplyViewRuleA();
    Change();
}

void TCustomXPEdit::ClearSelection() {
    if (FReadOnly) return;
    const std::int32_t n = GetSelLength();
    MoveCaret(GetSelStart());
    SetSelLength(0);  // as in DeleteBackward: nothing stays selected over what follows
    DeleteForward(n);
}

// A password is never copied out.
void TCustomXPEdit::CopyToClipboard() {
    if (FPasswordChar != '\0') return;
    Clipboard()->SetAsText(GetSelText());
}

void TCustomXPEdit::CutToClipboard() {
    if (FPasswordChar != '\0') return;
    CopyToClipboard();
    ClearSelection();
}

void TCustomXPEdit::PasteFromClipboard() { SetSelText(Clipboard()->AsText()); }

// ---- Invalidation ---------------------------------------------------------------------

void TCustomXPEdit::Invalidate() {
    RepaintBeneath();
    inherited::Invalidate();
}

void TCustomXPEdit::RepaintBeneath() {
    if (!FTransparent || !HandleAllocated() || !Parent()) return;
    TRect r = ClientRect();
    const TPoint origin = ClientToScreen(TPoint{0, 0});
    OffsetRect(&r, origin.x, origin.y);
    TWinControl* parent = Parent();
    if (parent->InheritsFrom(&TScrollingWinControl::ClassRecord)) {
        HWND window = parent->Handle();
        HDC dc = SystemCalls.GetDC(window);
        TRect clip = r;
        const TPoint parentOrigin = parent->ClientToScreen(TPoint{0, 0});
        OffsetRect(&clip, -parentOrigin.x, -parentOrigin.y);
        HRGN region = SystemCalls.CreateRectRgnIndirect(&clip);
        SelectClipRgn(dc, region);
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        SystemCalls.DeleteObject(region);
        SystemCalls.ReleaseDC(window, dc);
    }
    InvalidateBeneath(parent, r);
}

// The control and every showing windowed control in it, except this edit and what it
// holds, repaint the area; the edit paints over them afterwards.
void TCustomXPEdit::InvalidateBeneath(TWinControl* Control, const TRect& ScreenRect) {
    if (Control == this || !Control->Showing()) return;
    TRect r = ScreenRect;
    const TPoint origin = Control->ClientToScreen(TPoint{0, 0});
    OffsetRect(&r, -origin.x, -origin.y);
    const TRect client = Control->ClientRect();
    TRect overlap;
    if (IntersectRect(&overlap, &r, &client)) InvalidateRect(Control->Handle(), &overlap, FALSE);
    for (int i = 0; i < Control->ControlCount(); ++i)
        if (Control->Controls(i)->InheritsFrom(&TWinControl::ClassRecord))
            InvalidateBeneath(static_cast<TWinControl*>(Control->Controls(i)), ScreenRect);
}

// ---- Painting ------------------------------------------------------------------------

namespace {

// Where each colour of a paint comes from.
enum TColorSource : std::uint8_t {
    FromFrame,
    FromColor,
    FromFont,
    FromDisabledDark,
    FromDisabledLight,
    FromHighlight,
    FromHighlightText
};

struct TPaintColors {
    TColorSource Frame, Back, Text, SelText, SelBack;
};

// Indexed by [enabled][selection shown].
constexpr TPaintColors PaintColorTable[2][2] = {
    {{FromDisabledDark, FromDisabledLight, FromDisabledDark, FromDisabledDark, FromDisabledLight},
     {FromDisabledDark, FromDisabledLight, FromDisabledDark, FromDisabledLight, FromDisabledDark}},
    {{FromFrame, FromColor, FromFont, FromFont, FromColor},
     {FromFrame, FromColor, FromFont, FromHighlightText, FromHighlight}},
};

}  // namespace

void TCustomXPEdit::Paint() {
    const TPaintColors& row = PaintColorTable[XPUtils::IsEnabledAlongParents(this)][Focused() || !FHideSelection];
    auto resolve = [this](TColorSource source) -> TColor {
        switch (source) {
            case FromFrame: return FColors->FrameColor();
            case FromColor: return FColors->Color();
            case FromFont: return Font()->Color();
            case FromDisabledDark: return FColors->DisabledDarkColor();
            case FromDisabledLight: return FColors->DisabledLightColor();
            case FromHighlight: return clHighlight;
            case FromHighlightText: return clHighlightText;
        }
        return clNone;
    };
    const TColor frame = resolve(row.Frame), back = resolve(row.Back);
    TRect r = ClientRect();
    if (!FTransparent) {
        Canvas()->Brush()->SetColor(frame);
        Canvas()->FrameRect(r);
        InflateRect(&r, -1, -1);
        Canvas()->Brush()->SetColor(back);
        Canvas()->FrameRect(r);
    }
    GetEditRect(r);
    InflateRect(&r, -1, -1);
    if (IsRectEmpty(&r)) return;
    PaintText(r, back, frame, resolve(row.SelText), resolve(row.SelBack), resolve(row.Text));
}

// One run [From, To) starts a character early, where that character stands, and is
// clipped to the run's own cells.
void TCustomXPEdit::DrawRun(TRect& W, std::int32_t From, std::int32_t To, TColor Fore, TColor Back,
                            bool RunTransparent) {
    Canvas()->Font()->SetColor(Fore);
    Canvas()->Brush()->SetColor(Back);
    const std::int32_t s = std::max(From - 1, 0);
    TRect clip{W.left, W.top, std::min<LONG>(W.left + TextWidth(From, To - From), W.right), W.bottom};
    HDC dc = Canvas()->Handle();
    if (RunTransparent) SetBkMode(dc, TRANSPARENT);
    SystemCalls.ExtTextOutA(dc, W.left - TextWidth(s, From - s), W.top, ETO_CLIPPED | (RunTransparent ? 0 : ETO_OPAQUE),
                            &clip, FDisplayText.data() + s, static_cast<UINT>(To - s), nullptr);
    W.left = clip.right;
}

void TCustomXPEdit::PaintText(TRect R, TColor BackColor, TColor FrameColor, TColor SelTextColor, TColor SelBackColor,
                              TColor TextColor) {
    TRect& w = R;
    if (!FTransparent) {
        // The ring between the inner frame and the text, and everything below the line.
        Canvas()->Pen()->SetColor(BackColor);
        Canvas()->Brush()->SetColor(Canvas()->Pen()->Color());
        Canvas()->MoveTo(w.left - 1, w.top - 1);
        Canvas()->LineTo(w.right, w.top - 1);
        Canvas()->LineTo(w.right, w.bottom);
        Canvas()->MoveTo(w.left - 1, w.bottom);
        Canvas()->LineTo(w.left - 1, w.top - 1);
        Canvas()->FillRect(TRect{w.left - 1, w.top + FTextHeight, w.right + 1, w.bottom + 1});
        w.bottom = w.top + FTextHeight;
    }
    const std::int32_t length = Length(FDisplayText);
    const std::int32_t first = std::clamp(FFirstVisible, 0, length);
    const std::int32_t end = std::clamp(FFirstVisible + FVisibleChars, first, length);
    const std::int32_t selStart = GetSelStart(), selEnd = GetSelStart() + GetSelLength();
    if (selEnd != selStart && selStart < end && selEnd > first) {
        std::int32_t p = first;
        if (selStart >= first) {
            DrawRun(w, first, selStart, TextColor, BackColor, FTransparent);
            p = selStart;
        }
        const std::int32_t q = std::min(selEnd, end);
        // A focused transparent edit still shows an opaque highlight.
        DrawRun(w, p, q, SelTextColor, SelBackColor, FTransparent && FHideSelection && !Focused());
        if (end > q) DrawRun(w, q, end, TextColor, BackColor, FTransparent);
    } else {
        DrawRun(w, first, end, TextColor, BackColor, FTransparent);
    }
    if (end == length) {
        Canvas()->Font()->SetColor(TextColor);
        Canvas()->Brush()->SetColor(BackColor);
    }
    // The tail: the rest of the line, and what the last character paints beyond its cell.
    const std::int32_t s = std::max(end - 1, 0);
    HDC dc = Canvas()->Handle();
    if (FTransparent) SetBkMode(dc, TRANSPARENT);
    SystemCalls.ExtTextOutA(dc, w.left - TextWidth(s, 1), w.top, ETO_CLIPPED | (FTransparent ? 0 : ETO_OPAQUE), &w,
                            FDisplayText.data() + s, static_cast<UINT>(end - s), nullptr);
}

// ---- Keyboard ------------------------------------------------------------------------

namespace {

enum TKeyModifiers : std::uint8_t { AnyModifiers, WithCtrl, WithoutCtrl, ExactlyShift, ExactlyCtrl, NoModifier };

struct TKeyRow {
    WORD Key;
    TKeyModifiers Modifiers;
    void (*Action)(TCustomXPEdit& Edit);  // null: the key does nothing
};

void DeleteKey(TCustomXPEdit& Edit) {
    if (Edit.SelLength() != 0)
        Edit.ClearSelection();
    else
        Edit.DeleteForward(1);
}

void BackspaceKey(TCustomXPEdit& Edit) {
    if (Edit.SelLength() != 0)
        Edit.ClearSelection();
    else
        Edit.DeleteBackward(1);
}

// The first row of the key whose modifiers match decides; a key listed here never
// reaches OnKeyDown. Whether a move extends the selection is MoveCaret's affair.
constexpr TKeyRow KeyTable[] = {
    {VK_END, AnyModifiers, [](TCustomXPEdit& e) { e.CaretEnd(); }},
    {VK_HOME, AnyModifiers, [](TCustomXPEdit& e) { e.CaretHome(); }},
    {VK_LEFT, WithCtrl, [](TCustomXPEdit& e) { e.CaretWordLeft(); }},
    {VK_LEFT, WithoutCtrl, [](TCustomXPEdit& e) { e.CaretLeft(); }},
    {VK_RIGHT, WithCtrl, [](TCustomXPEdit& e) { e.CaretWordRight(); }},
    {VK_RIGHT, WithoutCtrl, [](TCustomXPEdit& e) { e.CaretRight(); }},
    {VK_INSERT, ExactlyShift, [](TCustomXPEdit& e) { e.PasteFromClipboard(); }},
    {VK_INSERT, ExactlyCtrl, [](TCustomXPEdit& e) { e.CopyToClipboard(); }},
    {VK_INSERT, AnyModifiers, nullptr},
    {VK_DELETE, NoModifier, DeleteKey},
    {VK_DELETE, ExactlyShift, [](TCustomXPEdit& e) { e.CutToClipboard(); }},
    {VK_DELETE, AnyModifiers, nullptr},
};

bool Matches(TKeyModifiers Modifiers, TShiftState Shift) {
    switch (Modifiers) {
        case AnyModifiers: return true;
        case WithCtrl: return Shift.Contains(ssCtrl);
        case WithoutCtrl: return !Shift.Contains(ssCtrl);
        case ExactlyShift: return Shift == TShiftState{ssShift};
        case ExactlyCtrl: return Shift == TShiftState{ssCtrl};
        case NoModifier: return Shift.Empty();
    }
    return false;
}

struct TCharRow {
    char Key;
    void (*Action)(TCustomXPEdit& Edit);
};

// Control characters; 32 to 255 are typed text.
constexpr TCharRow CharTable[] = {
    {3, [](TCustomXPEdit& e) { e.CopyToClipboard(); }},      // Ctrl+C
    {8, BackspaceKey},                                       // Backspace
    {22, [](TCustomXPEdit& e) { e.PasteFromClipboard(); }},  // Ctrl+V
    {24, [](TCustomXPEdit& e) { e.CutToClipboard(); }},      // Ctrl+X
};

}  // namespace

void TCustomXPEdit::KeyDown(WORD& Key, TShiftState Shift) {
    for (const TKeyRow& row : KeyTable) {
        if (row.Key != Key || !Matches(row.Modifiers, Shift)) continue;
        if (row.Action) row.Action(*this);
        return;
    }
    inherited::KeyDown(Key, Shift);
}

void TCustomXPEdit::KeyPress(char& Key) {
    inherited::KeyPress(Key);
    if (static_cast<unsigned char>(Key) >= 32) {
        SetSelText(std::string(1, Key));
        return;
    }
    for (const TCharRow& row : CharTable)
        if (row.Key == Key) return row.Action(*this);
}

// ---- Mouse ---------------------------------------------------------------------------

bool TCustomXPEdit::PtInEditRect(int X, int Y) {
    TRect r;
    GetEditRect(r);
    return PtInRect(&r, TPoint{X, Y}) != FALSE;
}

// The boundary nearest to P.X on text that starts at x = 0.
std::int32_t TCustomXPEdit::PosFromPoint(TPoint P) {
    int extents[RunLength];
    // A text stored straight into the window may leave the view beyond its end.
    std::int32_t i = std::clamp(FFirstVisible, 0, Length(FDisplayText));
    if (P.x < 0) {
        if (i == 0) return 0;
        MeasureRun(i - 1, 1, extents);
        return -P.x <= extents[0] / 2 ? i : i - 1;
    }
    const std::int32_t last = std::min(i + std::max(FVisibleChars, 0), Length(FDisplayText));
    std::int32_t rest = P.x;
    while (i < last) {
        const std::int32_t n = std::min(RunLength, last - i);
        MeasureRun(i, n, extents);
        for (std::int32_t k = 0; k < n; ++k, ++i) {
            const int w = CharWidth(extents, k);
            if (rest <= w / 2) return i;
            rest -= w;
        }
    }
    return i;
}

void TCustomXPEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (!PtInEditRect(X, Y) || Button != mbLeft || Shift.Contains(ssDouble)) return;
    // The caret moves before the focus arrives, and the button is down while the edit is
    // entered, so AutoSelect leaves the click's position alone.
    MoveCaret(PosFromPoint(TPoint{X, Y}));
    SetFocus();
    SetCapture(Handle());
    BeginMouseSelect();
}

void TCustomXPEdit::MouseMove(TShiftState Shift, int X, int Y) {
    inherited::MouseMove(Shift, X, Y);
    if (FSelecting) MoveCaret(PosFromPoint(TPoint{X, Y}));
}

void TCustomXPEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    ReleaseCapture();
    EndMouseSelect();
    inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomXPEdit::CancelMouseSelect() { FSelecting = false; }

// Never OnDblClick: the double click selects the word under the cursor.
void TCustomXPEdit::DblClick() {
    const TPoint p = GetClientCursorPos();
    if (PtInEditRect(p.x, p.y)) SelectWordAt(PosFromPoint(p));
}

void TCustomXPEdit::SelectWordAt(std::int32_t P) {
    const std::string t = Text();
    const std::int32_t length = std::min(Length(t), Length(FDisplayText));
    P = std::clamp(P, 0, length);
    auto space = [&t](std::int32_t i) { return t[static_cast<std::size_t>(i)] == ' '; };
    std::int32_t start, end;
    if (P < length && !space(P)) {
        // The word that holds the character right of the boundary.
        start = P;
        end = P;
        while (start > 0 && !space(start - 1)) --start;
        while (end < length && !space(end)) ++end;
    } else {
        // The word that ends nearest to the left, or else the next one to the right.
        end = P;
        while (end > 0 && space(end - 1)) --end;
        if (end > 0) {
            start = end;
            while (start > 0 && !space(start - 1)) --start;
        } else {
            start = P;
            while (start < length && space(start)) ++start;
            if (start == length) return;
            end = start;
            while (end < length && !space(end)) ++end;
        }
    }
    FSelAnchor = start;
    FSelEnd = end;
    Invalidate();
    SetCaretPosition(FSelEnd);
}

// ---- The list of edits and the hook ----------------------------------------------------

TList<TCustomXPEdit>* XPEditList = nullptr;
HHOOK XPEditHook = nullptr;

void RegisterXPEdit(TCustomXPEdit* Edit) {
    if (!XPEditList) return;
    if (XPEditList->Count() == 0)
        XPEditHook = SetWindowsHookExA(WH_CALLWNDPROC, XPEditCallWndProc, nullptr, GetCurrentThreadId());
    XPEditList->Add(Edit);
}

void UnregisterXPEdit(TCustomXPEdit* Edit) {
    if (!XPEditList || XPEditList->Remove(Edit) < 0) return;
    if (XPEditList->Count() == 0) {
        UnhookWindowsHookEx(XPEditHook);
        XPEditHook = nullptr;
    }
}

namespace {

// The messages after which what lies beneath a transparent edit may have changed: paint,
// size, and the class library's reflected control notifications.
bool RepaintsBeneath(UINT Msg) { return Msg == WM_PAINT || Msg == WM_SIZE || (Msg > CN_BASE && Msg < CN_BASE + 500); }

// Owners are compared before any window rectangle is asked for.
bool AffectedBy(TCustomXPEdit* Edit, HWND Window) {
    TWinControl* control = FindControl(Window);
    const bool related =
        (control && !control->InheritsFrom(&TCustomXPEdit::ClassRecord) && control->Owner() == Edit->Owner()) ||
        static_cast<TComponent*>(control) == Edit->Owner();
    if (!related) return false;
    RECT a, b, overlap;
    if (!SystemCalls.GetWindowRect(Window, &a) || !SystemCalls.GetWindowRect(Edit->Handle(), &b)) return false;
    return IntersectRect(&overlap, &a, &b) != FALSE;
}

}  // namespace

LRESULT CALLBACK XPEditCallWndProc(int Code, WPARAM WParam, LPARAM LParam) {
    const LRESULT result = CallNextHookEx(XPEditHook, Code, WParam, LParam);
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (!call || !RepaintsBeneath(call->message) || !XPEditList) return result;
    for (int i = 0; i < XPEditList->Count(); ++i) {
        TCustomXPEdit* edit = (*XPEditList)[i];
        if (edit->HandleAllocated() && edit->Transparent() && AffectedBy(edit, call->hwnd)) edit->Invalidate();
    }
    return result;
}

void InitializeXPEdits2() { XPEditList = new TList<TCustomXPEdit>(); }

// The edits themselves are not touched.
void FinalizeXPEdits2() {
    if (XPEditList && XPEditList->Count() > 0) {
        UnhookWindowsHookEx(XPEditHook);
        XPEditHook = nullptr;
    }
    delete XPEditList;
    XPEditList = nullptr;
}

}  // namespace XPEdits2
