// Common controls of the class library: the tab sheet.
#pragma once

#include "classlib/Controls.h"

namespace classlib {

// A page of controls.
class TTabSheet : public TWinControl {
    CLASSLIB_CLASS(TTabSheet, TWinControl)
    explicit TTabSheet(TComponent* Owner);
};

}  // namespace classlib
