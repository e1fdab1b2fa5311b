/*
 * Keeps drawing attributes as plain values and turns them into GDI objects only when they are
 * needed. A change to a canvas's font, brush or pen runs OnChange, which clears a valid flag; the
 * next call of the canvas's Handle makes and selects just the objects whose flag is clear. The
 * canvas remembers the context's own objects from the first selection and puts them back before it
 * lets the context go. Drawing methods must therefore get their context from Handle, not from the
 * field.
 */
#include "classlib/Graphics.h"

#include <cstring>

namespace classlib {

TColor ColorToRGB(TColor Color) {
    // The low byte is the system index: clBtnFace, $8000000F, asks for GetSysColor(15). clNone
    // lacks the top bit and comes back unchanged.
    if (Color & clSystemColor) return static_cast<TColor>(GetSysColor(static_cast<int>(Color & 0xFF)));
    return Color;
}

DEFINE_CLASS(TGraphicsObject)
DEFINE_CLASS(TFont)
DEFINE_CLASS(TColorObject)
DEFINE_CLASS(TBrush)
DEFINE_CLASS(TPen)
DEFINE_CLASS(TCanvas)

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---- TFont --------------------------------------------------------------------------

TFont::TFont() : FColor(clWindowText), FName("Tahoma"), FHeight(-11), FCharset(DEFAULT_CHARSET) {}

TFont::~TFont() {
    if (FHandle) DeleteObject(FHandle);
}

// The old GDI font no longer matches the values. It is dropped before Changed, so a listener that
// asks for Handle gets a font of the new values.
void TFont::FontChanged() {
    if (FHandle) {
        DeleteObject(FHandle);
        FHandle = nullptr;
    }
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    // The colour is no part of a LOGFONT, so the GDI font stays; listeners are still told, and a
    // canvas then sets its text colour again.
    Changed();
}

void TFont::SetName(const std::string& Value) {
    if (Value == FName) return;
    FName = Value;
    FontChanged();
}

void TFont::SetHeight(int Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    FontChanged();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    FontChanged();
}

void TFont::SetCharset(BYTE Value) {
    if (Value == FCharset) return;
    FCharset = Value;
    FontChanged();
}

LOGFONTA TFont::LogFont() const {
    LOGFONTA lf{};
    lf.lfHeight = FHeight;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    // Copies at most 31 characters; the zeroed record supplies the terminator when a longer name
    // is cut.
    std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
    return lf;
}

HFONT TFont::Handle() {
    // If creation fails, the handle stays null and the next call tries again.
    if (!FHandle) {
        LOGFONTA lf = LogFont();
        FHandle = CreateFontIndirectA(&lf);
    }
    return FHandle;
}

void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        // The differences are taken before the fields are overwritten. Copying the fields
        // directly, not through the setters, gives one notification for the whole assignment;
        // FontChanged covers a colour change too.
        bool fontChanged = f->FName != FName || f->FHeight != FHeight || f->FStyle != FStyle || f->FCharset != FCharset;
        bool colorChanged = f->FColor != FColor;
        FColor = f->FColor;
        FName = f->FName;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FCharset = f->FCharset;
        if (fontChanged)
            FontChanged();
        else if (colorChanged)
            Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// ---- TColorObject -------------------------------------------------------------------

void TColorObject::SetColor(TColor Value) {
    FColor = Value;
    Changed();
}

void TColorObject::Assign(TPersistent* Source) {
    // The class must match exactly: a pen given to a brush goes to the base class, although both
    // are colour objects.
    if (Source && Source->ClassType() == ClassType()) return SetColor(static_cast<TColorObject*>(Source)->FColor);
    TGraphicsObject::Assign(Source);
}

// ---- TCanvas ------------------------------------------------------------------------

TCanvas::TCanvas() {
    FFont.OnChange = [this](TObject*) { FFontValid = false; };
    FBrush.OnChange = [this](TObject*) { FBrushValid = false; };
    FPen.OnChange = [this](TObject*) { FPenValid = false; };
}

TCanvas::~TCanvas() { DeselectHandles(); }

HDC TCanvas::Handle() {
    // FHandle is private, so an override of CreateHandle has to supply the context through
    // SetHandle.
    if (!FHandle) CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
    RequireObjects();
    return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
    if (Value == FHandle) return;
    // Must come before the assignment, because the old objects have to go back into the old
    // context.
    DeselectHandles();
    FHandle = Value;
}

void TCanvas::DeselectHandles() {
    // The context's own objects go back first, since a GDI object must not be deleted while it is
    // selected.
    if (FHandle) {
        if (FOldFont) SelectObject(FHandle, FOldFont);
        if (FOldBrush) SelectObject(FHandle, FOldBrush);
        if (FOldPen) SelectObject(FHandle, FOldPen);
    }
    if (FFontObject) DeleteObject(FFontObject);
    if (FBrushObject) DeleteObject(FBrushObject);
    if (FPenObject) DeleteObject(FPenObject);
    FFontObject = nullptr;
    FBrushObject = nullptr;
    FPenObject = nullptr;
    FOldFont = FOldBrush = FOldPen = nullptr;
    // With the flags cleared, the next context gets all three objects afresh.
    FFontValid = FBrushValid = FPenValid = false;
}

namespace {

// Selects a new object of the canvas in place of its previous one, keeping the
// context's own object for the end.
template <class H>
void Replace(HDC dc, H& current, H next, HGDIOBJ& original) {
    // If the context starts with font A and the canvas selects B, original becomes A. When C
    // follows, previous is B, original stays A and B is deleted, by then no longer selected.
    HGDIOBJ previous = SelectObject(dc, next);
    if (!original) original = previous;
    if (current) DeleteObject(current);
    current = next;
}

}  // namespace

void TCanvas::RequireObjects() {
    if (!FFontValid) {
        LOGFONTA lf = FFont.LogFont();
        Replace(FHandle, FFontObject, CreateFontIndirectA(&lf), FOldFont);
        // Set together with the font because a change of colour alone clears the same flag.
        SetTextColor(FHandle, ColorToRGB(FFont.Color()));
        FFontValid = true;
    }
    if (!FBrushValid) {
        COLORREF c = ColorToRGB(FBrush.Color());
        Replace(FHandle, FBrushObject, CreateSolidBrush(c), FOldBrush);
        SetBkColor(FHandle, c);
        SetBkMode(FHandle, OPAQUE);
        FBrushValid = true;
    }
    if (!FPenValid) {
        Replace(FHandle, FPenObject, CreatePen(PS_SOLID, 1, ColorToRGB(FPen.Color())), FOldPen);
        FPenValid = true;
    }
}

void TCanvas::FrameRect(const TRect& R) {
    // Handle comes first because it may replace FBrushObject, which the next line uses.
    HDC dc = Handle();
    ::FrameRect(dc, &R, FBrushObject);
}

void TCanvas::FillRect(const TRect& R) {
    HDC dc = Handle();
    ::FillRect(dc, &R, FBrushObject);
}

void TCanvas::MoveTo(int X, int Y) {
    MoveToEx(Handle(), X, Y, nullptr);
    FPenPos = TPoint{X, Y};
}

void TCanvas::LineTo(int X, int Y) {
    ::LineTo(Handle(), X, Y);
    // GDI leaves the end point itself undrawn but moves the position there, so a following LineTo
    // starts with that pixel.
    FPenPos = TPoint{X, Y};
}

}  // namespace classlib
