// Standard controls of the class library: the label.
#pragma once

#include "classlib/Controls.h"

namespace classlib {

// A text drawn on its parent in its font, on its colour unless Transparent.
class TLabel : public TGraphicControl {
    CLASSLIB_CLASS(TLabel, TGraphicControl)
    explicit TLabel(TComponent* Owner);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

protected:
    void Paint() override;
    void CMTextChanged(TMessage& Message);

private:
    bool FTransparent = false;
};

}  // namespace classlib
