// Types into an XP edit and into the system's EDIT control, fed identically, one
// WM_CHAR sent at a time with the thread's messages handled after each, as a typist's
// paints would be, and prints one JSON document for tools/bench.py.
//
//   editbench [--pairs N] [--window N] [--length N] [--type-all]
//
// A round types --window characters into one control twice: into an empty text, and
// into a text of --length minus --window characters, so that the second window ends at
// --length characters. The longer text is set with WM_SETTEXT and the caret put at its
// end, as typing would have left it (--type-all types it instead, to check that). The
// two controls take turns, in --pairs pairs of rounds whose order alternates. Per
// character: the time of sending it and handling the messages that followed, and the
// messages that the window system delivered (sent, or taken from the queue) to the
// control and to any window of the thread.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FaultReport.h"
#include "classlib/ClassLib.h"
#include "dialogs/XPEdits2.h"
#include "dialogs/XPUtils.h"

using json = nlohmann::ordered_json;

namespace {

const char Typed[] = "the quick brown fox jumps over the lazy dog ";

char TypedAt(int I) { return Typed[I % (sizeof(Typed) - 1)]; }

// Messages delivered to the control being typed into and to all windows of the thread.
HWND gTarget = nullptr;
long gToTarget = 0, gToThread = 0;

LRESULT CALLBACK CountSent(int Code, WPARAM W, LPARAM L) {
    if (Code == HC_ACTION) {
        ++gToThread;
        if (reinterpret_cast<const CWPSTRUCT*>(L)->hwnd == gTarget) ++gToTarget;
    }
    return CallNextHookEx(nullptr, Code, W, L);
}

void Pump() {
    MSG M;
    while (PeekMessageA(&M, nullptr, 0, 0, PM_REMOVE)) {
        if (M.hwnd) {
            ++gToThread;
            if (M.hwnd == gTarget) ++gToTarget;
        }
        TranslateMessage(&M);
        DispatchMessageA(&M);
    }
}

double Now() {
    LARGE_INTEGER F, V;
    QueryPerformanceFrequency(&F);
    QueryPerformanceCounter(&V);
    return double(V.QuadPart) / double(F.QuadPart);
}

// One of the two controls, as the rounds drive it.
struct Control {
    const char* Name;
    HWND Window;
    void (*Focus)(Control&);
    XPEdits2::TCustomXPEdit* Edit;  // the XP edit; null for the EDIT control
};

void SetText(Control& C, const std::string& Text) {
    if (C.Edit) {
        C.Edit->SetText(Text);  // puts the caret at the end itself
    } else {
        SetWindowTextA(C.Window, Text.c_str());
        const WPARAM End = Text.size();
        SendMessageA(C.Window, EM_SETSEL, End, static_cast<LPARAM>(End));
        SendMessageA(C.Window, EM_SCROLLCARET, 0, 0);
    }
}

int TextLength(const Control& C) {
    return C.Edit ? int(C.Edit->Text().size()) : GetWindowTextLengthA(C.Window);
}

json TypeChars(Control& C, int From, int Count) {
    json Seconds = json::array(), ToControl = json::array(), ToThread = json::array();
    gTarget = C.Window;
    for (int I = From; I < From + Count; ++I) {
        gToTarget = gToThread = 0;
        const double T0 = Now();
        SendMessageA(C.Window, WM_CHAR, static_cast<unsigned char>(TypedAt(I)), 1);
        Pump();
        Seconds.push_back(Now() - T0);
        ToControl.push_back(gToTarget);
        ToThread.push_back(gToThread);
    }
    gTarget = nullptr;
    return json{{"seconds", Seconds}, {"to_control", ToControl}, {"to_thread", ToThread}};
}

// Brings the control to Length characters of the typed text, then types the window.
json Window(Control& C, int Length, int Window, bool TypeAll) {
    const int Before = Length - Window;
    SetText(C, "");
    Pump();
    if (TypeAll) {
        TypeChars(C, 0, Before);
    } else {
        std::string Text;
        for (int I = 0; I < Before; ++I) Text += TypedAt(I);
        SetText(C, Text);
    }
    Pump();
    json R = TypeChars(C, Before, Window);
    if (TextLength(C) != Length)
        throw std::runtime_error(std::string(C.Name) + " holds " + std::to_string(TextLength(C)) +
                                 " characters, not " + std::to_string(Length));
    R["length"] = Length;
    return R;
}

int Number(const char* S, const char* What, int Least) {
    char* End = nullptr;
    const long V = std::strtol(S, &End, 10);
    if (!*S || *End || V < Least || V > 1000000) throw std::runtime_error(std::string("bad ") + What + ": " + S);
    return int(V);
}

}  // namespace

int main(int argc, char** argv) try {
    hostsupport::InstallFaultReport();
    int Pairs = 3, WindowChars = 100, Length = 10000;
    bool TypeAll = false;
    for (int I = 1; I < argc; ++I) {
        const std::string O = argv[I];
        if (O == "--type-all") {
            TypeAll = true;
            continue;
        }
        if (I + 1 >= argc) throw std::runtime_error(O + " needs a value");
        if (O == "--pairs") Pairs = Number(argv[++I], "--pairs", 1);
        else if (O == "--window") WindowChars = Number(argv[++I], "--window", 1);
        else if (O == "--length") Length = Number(argv[++I], "--length", 1);
        else throw std::runtime_error("unknown option " + O);
    }
    if (Length < 2 * WindowChars) throw std::runtime_error("--length must be at least twice --window");

    classlib::InitializeClassLib();
    XPUtils::InitializeXPUtils();
    XPEdits2::InitializeXPEdits2();
    auto* Form = classlib::Create<classlib::TForm>(nullptr, 0);
    Form->SetBounds(40, 40, 400, 120);
    Form->Show();
    auto* Edit = new XPEdits2::TCustomXPEdit(Form);
    Edit->SetBounds(10, 10, 300, 21);
    Edit->SetParent(Form);
    // The stock control beside it, of the same size and font, scrolling as it is typed.
    HWND Stock = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 50, 300,
                                 21, Form->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!Stock) throw std::runtime_error("cannot create an EDIT control");
    SendMessageA(Stock, WM_SETFONT, reinterpret_cast<WPARAM>(Edit->Font()->Handle()), TRUE);
    SendMessageA(Stock, EM_SETLIMITTEXT, 0, 0);  // the largest limit
    Pump();

    Control Controls[2] = {
        {"XP edit", Edit->Handle(), [](Control& C) { C.Edit->SetFocus(); }, Edit},
        {"EDIT", Stock, [](Control& C) { SetFocus(C.Window); }, nullptr},
    };
    HHOOK Hook = SetWindowsHookExA(WH_CALLWNDPROC, &CountSent, nullptr, GetCurrentThreadId());
    if (!Hook) throw std::runtime_error("cannot hook the thread's sent messages");

    json Rounds = json::array();
    for (int P = 0; P < Pairs; ++P)
        for (int K = 0; K < 2; ++K) {
            Control& C = Controls[(P + K) % 2];  // XP edit first in even pairs, EDIT in odd ones
            C.Focus(C);
            Pump();
            json Round{{"control", C.Name}, {"pair", P}};
            Round["windows"] = json::array({Window(C, WindowChars, WindowChars, false),
                                            Window(C, Length, WindowChars, TypeAll)});
            Rounds.push_back(std::move(Round));
        }
    UnhookWindowsHookEx(Hook);

    json Out{{"window", WindowChars}, {"length", Length}, {"type_all", TypeAll}, {"rounds", Rounds}};
    const std::string Text = Out.dump();
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // The windows go with the process: hiding a top-level window only waits here.
    ExitProcess(0);
} catch (const std::exception& E) {
    std::fprintf(stderr, "editbench: %s\n", E.what());
    return 1;
}
