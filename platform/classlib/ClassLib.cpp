#include "classlib/ClassLib.h"

namespace classlib {

namespace {

TApplication* ApplicationObject = nullptr;
TScreen* ScreenObject = nullptr;
TClipboard* ClipboardObject = nullptr;

}  // namespace

// Made by the initialization; made here too for programs that use the class library
// without it.
TApplication* Application() {
    if (!ApplicationObject) ApplicationObject = new TApplication(nullptr);
    return ApplicationObject;
}

TScreen* Screen() {
    if (!ScreenObject) ScreenObject = new TScreen();
    return ScreenObject;
}

TClipboard* Clipboard() {
    if (!ClipboardObject) ClipboardObject = new TClipboard();
    return ClipboardObject;
}

void InitializeClassLib() {
    Application();
    Screen();
    Clipboard();
}

void FinalizeClassLib() {
    delete ClipboardObject;
    delete ScreenObject;
    delete ApplicationObject;
    ClipboardObject = nullptr;
    ScreenObject = nullptr;
    ApplicationObject = nullptr;
    UnregisterControlWindowClass();
    ReleaseSystemLibraries();
}

}  // namespace classlib
