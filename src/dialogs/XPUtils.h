// Drawing helpers of the XP-look controls: the enabled test along the parent chain and
// the rectangle gradient fill, through msimg32's GradientFill when the system has it.
#pragma once

#include <windows.h>

#include "classlib/Controls.h"
#include "classlib/Graphics.h"

namespace XPUtils {

// True when Control and every parent up the chain report Enabled; False for none.
bool IsEnabledAlongParents(classlib::TControl* Control);

// Fills Rect (Right and Bottom exclusive) with a linear ramp from StartColor at the left
// (Horizontal) or top edge to EndColor at the right or bottom edge.
using TGradientFillProc = void (*)(HDC DC, const classlib::TRect& Rect, classlib::TColor StartColor,
                                   classlib::TColor EndColor, bool Horizontal);

// The implementation chosen at initialization.
extern TGradientFillProc GradientFillRect;

// Computes one line of colours with SetPixel and copies it over the rest with BitBlt.
void PixelGradientFill(HDC DC, const classlib::TRect& Rect, classlib::TColor StartColor,
                       classlib::TColor EndColor, bool Horizontal);
// Hands the ramp to msimg32's GradientFill.
void SystemGradientFill(HDC DC, const classlib::TRect& Rect, classlib::TColor StartColor,
                        classlib::TColor EndColor, bool Horizontal);

// What initialization found: msimg32's handle (0 when it did not load) and its
// GradientFill (null when missing).
HMODULE Msimg32Module();
void* GradientFillAddress();

// Loads msimg32.dll and chooses GradientFillRect; finalization releases the library.
void InitializeXPUtils();
void FinalizeXPUtils();

}  // namespace XPUtils
