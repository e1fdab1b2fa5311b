/*
 * Sets up the tab sheet, adding csAcceptsControls to its inherited style.
 */
#include "classlib/ComCtrls.h"

namespace classlib {

DEFINE_CLASS(TTabSheet)

TTabSheet::TTabSheet(TComponent* Owner) : TWinControl(Owner) {
    SetControlStyle(ControlStyle() + csAcceptsControls);
}

}  // namespace classlib
