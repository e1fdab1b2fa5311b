// The class library's module initialization and finalization.
#pragma once

#include "classlib/Classes.h"
#include "classlib/Clipbrd.h"
#include "classlib/ComCtrls.h"
#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Messages.h"
#include "classlib/StdCtrls.h"
#include "classlib/SystemCalls.h"
#include "classlib/TypInfo.h"

namespace classlib {

// Makes the application, screen and clipboard objects; nothing visible.
void InitializeClassLib();
// Frees them and unregisters the controls' window class.
void FinalizeClassLib();

}  // namespace classlib
