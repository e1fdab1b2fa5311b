/*
 * Draws a label's text through its canvas in Paint, while changes of text or transparency only
 * invalidate the control.
 */
#include "classlib/StdCtrls.h"

namespace classlib {

BEGIN_MESSAGE_TABLE(TLabel)
    MESSAGE_METHOD(CM_TEXTCHANGED, CMTextChanged)
END_MESSAGE_TABLE(TLabel)

TLabel::TLabel(TComponent* Owner) : TGraphicControl(Owner) {
    FWidth = 65;
    FHeight = 17;
}

void TLabel::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(r);
    }
    canvas->SetFont(Font());
    HDC dc = canvas->Handle();
    // Must follow Handle, which makes the background opaque again after a brush change, such as
    // the SetColor above.
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, FText.c_str(), static_cast<int>(FText.size()), &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void TLabel::CMTextChanged(TMessage& Message) { Invalidate(); }

}  // namespace classlib
