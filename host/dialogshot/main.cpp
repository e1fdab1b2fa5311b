// dialogshot OUT.png: opens a server dialog holding one of each control the dialog
// restyles, shows it with the focus in the edit of the group box, and writes a picture
// of the dialog's window (frame and client area) as a PNG.
//
// Standard output is one JSON document that says where things are in the picture, in
// pixels from its top-left corner, each rectangle as [left, top, right, bottom]:
//   {"file": ..., "width": W, "height": H, "client": [...], "caption": [...],
//    "label": [...], "checkBox": [...], "groupBox": [...], "groupEdit": [...],
//    "dialogEdit": [...], "frame": [...], "frameEdit": [...]}
// "caption" is the title bar, with its buttons. The mouse pointer is moved off the dialog
// first: an edit under it would show its mouse-over look in the picture.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "FaultReport.h"
#include "Modules.h"
#include "classlib/ClassLib.h"
#include "classlib/StdCtrls.h"
#include "dialogs/Rt_formsServer.h"
#include "dialogs/XPEdits2.h"
#include "skin/TeControls.h"
#include "support/DcPixels.h"
#include "support/UnmanagedWindows.h"

using namespace classlib;
using json = nlohmann::ordered_json;

namespace {

template <class T>
T* Place(TComponent* Owner, TWinControl* Parent, int Left, int Top, int Width, int Height,
         const std::string& Caption = "") {
    T* c = Create<T>(Owner);
    c->SetBounds(Left, Top, Width, Height);
    if (!Caption.empty()) c->SetCaption(Caption);
    c->SetParent(Parent);
    return c;
}

}  // namespace

// Its stored definition is the scene of the picture.
class TShotDialog : public TServerDialog {
    CLASSLIB_CLASS(TShotDialog, TServerDialog)
    using TServerDialog::TServerDialog;

    TLabel* GrayLabel = nullptr;
    skin::TTeThemeCheckBox* CheckBox = nullptr;
    skin::TTeThemeGroupBox* GroupBox = nullptr;
    XPEdits2::TCustomXPEdit* GroupEdit = nullptr;
    XPEdits2::TCustomXPEdit* DialogEdit = nullptr;
    TFrame* Frame = nullptr;
    XPEdits2::TCustomXPEdit* FrameEdit = nullptr;

protected:
    void StoredDefinition() override {
        SetBorderStyle(bsDialog);
        SetCaption("Server dialog");
        SetBounds(0, 0, 400, 250);

        GrayLabel = Place<TLabel>(this, this, 12, 12, 220, 17, "A label in clGrayText");
        GrayLabel->Font()->SetColor(clGrayText);
        CheckBox = Place<skin::TTeThemeCheckBox>(this, this, 12, 36, 220, 17, "A themed check box");
        CheckBox->SetChecked(true);
        GroupBox = Place<skin::TTeThemeGroupBox>(this, this, 12, 64, 232, 64, "A themed group box");
        GroupEdit = Place<XPEdits2::TCustomXPEdit>(this, GroupBox, 10, 26, 212, 21, "Some text, partly selected");
        DialogEdit = Place<XPEdits2::TCustomXPEdit>(this, this, 12, 140, 232, 21, "An edit directly on the dialog");

        Frame = Place<TFrame>(this, this, 256, 12, 120, 149);
        Place<TLabel>(this, Frame, 8, 8, 104, 34, "A frame, and an edit in it:");
        FrameEdit = Place<XPEdits2::TCustomXPEdit>(this, Frame, 8, 46, 104, 21, "On a frame");
    }
};
DEFINE_CLASS(TShotDialog)

namespace {

// Where a control lies in the picture of Window, whose top-left corner is Origin.
json RectOf(TControl* Control, POINT Origin) {
    TPoint p = Control->Parent()->ClientOrigin();
    const int left = p.x + Control->Left() - Origin.x, top = p.y + Control->Top() - Origin.y;
    return json::array({left, top, left + Control->Width(), top + Control->Height()});
}

// The window with its frame, as the screen shows it, in rows of red, green and blue.
std::vector<std::uint8_t> CaptureWindow(HWND Window, int Width, int Height) {
    HDC windowDc = GetWindowDC(Window);
    const std::vector<std::uint32_t> pixels = hostsupport::ReadPixels(windowDc, Width, Height);
    ReleaseDC(Window, windowDc);
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    return rgb;
}

// Puts the mouse pointer on a corner of the screen that Bounds (a window's, in screen
// coordinates) leaves free, the bottom right first: windows are placed from the top left.
// Left where it was, at the screen's centre on a new display, it rests on the dialog, and
// the edit under it shows its mouse-over underline, which a picture passes off as the
// edit's normal look.
void MovePointerOff(const RECT& Bounds) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1,
              bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1;
    const POINT corners[] = {{right, bottom}, {left, bottom}, {right, top}, {left, top}};
    for (const POINT& p : corners) {
        if (PtInRect(&Bounds, p)) continue;
        // Wine moves the display's pointer only when the position differs from the one it
        // knows, which need not be where the pointer is (it starts at 0, 0): a step beside
        // the corner first.
        SetCursorPos(p.x == left ? p.x + 1 : p.x - 1, p.y);
        if (SetCursorPos(p.x, p.y)) return;
    }
    std::fprintf(stderr, "dialogshot: cannot move the mouse pointer off the dialog\n");
}

// Whether the mouse pointer rests on Window.
bool PointerOn(HWND Window) {
    POINT p{};
    RECT r{};
    return GetCursorPos(&p) && GetWindowRect(Window, &r) && PtInRect(&r, p);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Paints the dialog with the focus in the group box's edit and takes its picture. The
// focused look needs the dialog in the foreground, which another program on the same
// display may take at any moment: the picture counts only when the edit had the focus
// before and after it, and is taken again otherwise, for a few seconds at most.
std::vector<std::uint8_t> ShootFocused(TShotDialog* Dialog, int Width, int Height) {
    HWND w = Dialog->Handle(), edit = Dialog->GroupEdit->Handle();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (attempt > 0) Sleep(100);
        SetForegroundWindow(w);
        // Focusing selects all (AutoSelect); the selection of the picture comes after.
        Dialog->GroupEdit->SetFocus();
        Dialog->GroupEdit->SetSelStart(5);
        Dialog->GroupEdit->SetSelLength(4);
        Pump();
        if (GetFocus() != edit) continue;
        // A steady picture: the blinking caret is not in it.
        HideCaret(edit);
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::vector<std::uint8_t> rgb = CaptureWindow(w, Width, Height);
        if (GetFocus() == edit) return rgb;
    }
    std::fprintf(stderr, "dialogshot: the dialog did not keep the focus; no edit looks focused\n");
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return CaptureWindow(w, Width, Height);
}

// Shows the dialog, takes its picture into Out and describes it; false (with the
// reason on standard error) when no picture could be taken or written.
bool Shoot(const char* Out, json& Description) {
    TShotDialog* d = Create<TShotDialog>(nullptr);
    bool ok = false;
    try {
        // Centred when it was created: where it will be shown is known now.
        MovePointerOff(d->BoundsRect());
        d->Show();
        Pump();
        HWND w = d->Handle();
        RECT window{}, client{};
        GetWindowRect(w, &window);
        GetClientRect(w, &client);
        const int width = window.right - window.left, height = window.bottom - window.top;
        const POINT origin{window.left, window.top};
        POINT clientOrigin{0, 0};
        ClientToScreen(w, &clientOrigin);
        TITLEBARINFO title{};
        title.cbSize = sizeof(title);
        GetTitleBarInfo(w, &title);
        const RECT& bar = title.rcTitleBar;
        const std::vector<std::uint8_t> rgb =
            width > 0 && height > 0 ? ShootFocused(d, width, height) : std::vector<std::uint8_t>{};
        if (PointerOn(w))
            std::fprintf(stderr, "dialogshot: the mouse pointer rests on the dialog; what is under it looks hovered\n");
        if (rgb.empty()) {
            std::fprintf(stderr, "dialogshot: could not read the dialog's window\n");
        } else if (!stbi_write_png(Out, width, height, 3, rgb.data(), width * 3)) {
            std::fprintf(stderr, "dialogshot: cannot write %s\n", Out);
        } else {
            const int cl = clientOrigin.x - origin.x, ct = clientOrigin.y - origin.y;
            Description = json{{"file", Out},
                               {"width", width},
                               {"height", height},
                               {"client", json::array({cl, ct, cl + client.right, ct + client.bottom})},
                               {"caption", json::array({bar.left - origin.x, bar.top - origin.y,
                                                        bar.right - origin.x, bar.bottom - origin.y})},
                               {"label", RectOf(d->GrayLabel, origin)},
                               {"checkBox", RectOf(d->CheckBox, origin)},
                               {"groupBox", RectOf(d->GroupBox, origin)},
                               {"groupEdit", RectOf(d->GroupEdit, origin)},
                               {"dialogEdit", RectOf(d->DialogEdit, origin)},
                               {"frame", RectOf(d->Frame, origin)},
                               {"frameEdit", RectOf(d->FrameEdit, origin)}};
            ok = true;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dialogshot: %s\n", e.what());
    }
    delete d;
    Pump();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    hostsupport::InstallFaultReport();
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialogshot OUT.png\n");
        return 2;
    }
    // Before the first window: the frames are wine's own drawing, not a window manager's.
    hostsupport::UnmanagedWindows unmanaged;
    Modules::InitializeAll();
    // An exception inside a window procedure is reported here instead of in a message
    // box that nobody answers.
    bool failedInWindow = false;
    Application()->OnException = [&](TObject*, const std::exception& e) {
        std::fprintf(stderr, "dialogshot: %s\n", e.what());
        failedInWindow = true;
    };
    json description;
    const bool ok = Shoot(argv[1], description);
    Application()->OnException = nullptr;
    Modules::FinalizeAll();
    if (!ok || failedInWindow) return 1;
    std::printf("%s\n", description.dump().c_str());
    return 0;
}
