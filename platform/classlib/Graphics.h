// Colours, fonts, brushes, pens and the canvas of the class library, on GDI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "classlib/Classes.h"

namespace classlib {

// An RGB value (red in bits 0-7, green 8-15, blue 16-23), or a system colour: $80000000
// plus a GetSysColor index.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;          // $80000010
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;              // $8000000F
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;            // $80000011
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;          // $8000000D
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;  // $8000000E
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;                // $80000005
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;        // $80000008
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;        // $80000015
constexpr TColor clHotLight = clSystemColor | 26;                        // $8000001A, COLOR_HOTLIGHT
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

// The RGB value of a colour: system colours through GetSysColor, others unchanged.
TColor ColorToRGB(TColor Color);

using TRect = RECT;
using TPoint = POINT;

inline TRect Rect(LONG Left, LONG Top, LONG Right, LONG Bottom) { return TRect{Left, Top, Right, Bottom}; }

// ---- Graphic objects ----------------------------------------------------------------

// Base of fonts, brushes and pens: OnChange runs after every change of a value.
class TGraphicsObject : public TPersistent {
    CLASSLIB_CLASS(TGraphicsObject, TPersistent)
    TNotifyEvent OnChange;

protected:
    void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TFont : public TGraphicsObject {
    CLASSLIB_CLASS(TFont, TGraphicsObject)
    TFont();
    ~TFont() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // Character height in pixels; negative values are the em height, as in LOGFONT.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    BYTE Charset() const { return FCharset; }
    void SetCharset(BYTE Value);

    // A GDI font of the current values, made on demand and owned by this object.
    HFONT Handle();
    LOGFONTA LogFont() const;

    void Assign(TPersistent* Source) override;

private:
    void FontChanged();
    TColor FColor;
    std::string FName;
    int FHeight;
    TFontStyles FStyle;
    BYTE FCharset;
    HFONT FHandle = nullptr;
};

// A graphic object of one colour. Every write counts as a change: the canvas selects
// the object again, which for a brush also makes the background opaque again.
class TColorObject : public TGraphicsObject {
    CLASSLIB_CLASS(TColorObject, TGraphicsObject)
    explicit TColorObject(TColor Color) : FColor(Color) {}
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Takes the colour of an object of the same class.
    void Assign(TPersistent* Source) override;

private:
    TColor FColor;
};

class TBrush : public TColorObject {
    CLASSLIB_CLASS(TBrush, TColorObject)
    TBrush() : TColorObject(clWhite) {}
};

class TPen : public TColorObject {
    CLASSLIB_CLASS(TPen, TColorObject)
    TPen() : TColorObject(clBlack) {}
};

// ---- TCanvas ------------------------------------------------------------------------

// Drawing on a device context with a font, a solid brush and a one-pixel pen. Handle
// selects all three into the context first: the text colour is the font's, and the
// background colour is the brush's, opaque again after every change of the brush.
class TCanvas : public TPersistent {
    CLASSLIB_CLASS(TCanvas, TPersistent)
    TCanvas();
    ~TCanvas() override;

    HDC Handle();
    // Takes a device context to draw on (0 lets it go, with the context's own objects
    // selected back).
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() { return &FFont; }
    void SetFont(TFont* Value) { FFont.Assign(Value); }
    TBrush* Brush() { return &FBrush; }
    TPen* Pen() { return &FPen; }

    void FrameRect(const TRect& R);
    void FillRect(const TRect& R);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    TPoint PenPos() const { return FPenPos; }

protected:
    // Called when Handle is asked for without a context; the default makes none.
    virtual void CreateHandle() {}
    // Selects the context's own objects back and deletes the canvas's.
    void DeselectHandles();

private:
    void RequireObjects();
    HDC FHandle = nullptr;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    TPoint FPenPos{0, 0};
    bool FFontValid = false, FBrushValid = false, FPenValid = false;
    HFONT FFontObject = nullptr;
    HBRUSH FBrushObject = nullptr;
    HPEN FPenObject = nullptr;
    HGDIOBJ FOldFont = nullptr, FOldBrush = nullptr, FOldPen = nullptr;
};

}  // namespace classlib
