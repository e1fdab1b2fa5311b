// Types 10,000 characters into an XP edit, one WM_CHAR at a time with the thread's
// messages handled in between, as a typist's paints would be, and prints one line: the
// whole time, the cost per character while the text holds about 100 and about 10,000
// characters, and their ratio. The cost should not grow with the text.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "classlib/ClassLib.h"
#include "dialogs/XPEdits2.h"
#include "dialogs/XPUtils.h"

namespace {

constexpr int Characters = 10000;
constexpr int Window = 100;  // characters per cost measurement

void Pump() {
    MSG M;
    while (PeekMessageA(&M, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&M);
        DispatchMessageA(&M);
    }
}

double Seconds(LONGLONG Ticks) {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return double(Ticks) / double(F.QuadPart);
}

// One run: the ticks each character took, in typing order.
std::vector<LONGLONG> TypeOnce(XPEdits2::TCustomXPEdit* Edit) {
    static const char Typed[] = "the quick brown fox jumps over the lazy dog ";
    Edit->SetText("");
    Pump();
    std::vector<LONGLONG> Ticks(Characters);
    const HWND W = Edit->Handle();
    for (int I = 0; I < Characters; ++I) {
        LARGE_INTEGER A, B;
        QueryPerformanceCounter(&A);
        SendMessageA(W, WM_CHAR, static_cast<unsigned char>(Typed[I % (sizeof(Typed) - 1)]), 1);
        Pump();
        QueryPerformanceCounter(&B);
        Ticks[I] = B.QuadPart - A.QuadPart;
    }
    return Ticks;
}

// The median cost of the characters typed while the text grew from From to From + Window.
double CostAt(const std::vector<std::vector<LONGLONG>>& All, int From) {
    std::vector<LONGLONG> V;
    for (const auto& R : All) V.insert(V.end(), R.begin() + From, R.begin() + From + Window);
    std::nth_element(V.begin(), V.begin() + V.size() / 2, V.end());
    return Seconds(V[V.size() / 2]);
}

}  // namespace

// editbench [--runs N]: N runs (1 by default); the time is the best run's, the costs
// are medians over all runs.
int main(int argc, char** argv) try {
    int Runs = 1;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) Runs = std::max(1, std::atoi(argv[2]));
    classlib::InitializeClassLib();
    XPUtils::InitializeXPUtils();
    XPEdits2::InitializeXPEdits2();
    auto* Form = classlib::Create<classlib::TForm>(nullptr, 0);
    Form->SetBounds(40, 40, 400, 120);
    Form->Show();
    auto* Edit = new XPEdits2::TCustomXPEdit(Form);
    Edit->SetBounds(10, 10, 300, 21);
    Edit->SetParent(Form);
    Edit->SetFocus();
    Pump();

    std::vector<std::vector<LONGLONG>> All;
    double Best = 0;
    for (int R = 0; R < Runs; ++R) {
        All.push_back(TypeOnce(Edit));
        LONGLONG Sum = 0;
        for (LONGLONG T : All.back()) Sum += T;
        Best = R == 0 ? Seconds(Sum) : std::min(Best, Seconds(Sum));
    }
    if (int(Edit->Text().size()) != Characters) {
        std::fprintf(stderr, "editbench: the edit holds %d characters, not %d\n", int(Edit->Text().size()), Characters);
        return 1;
    }
    const double Small = CostAt(All, 0), Large = CostAt(All, Characters - Window);
    std::printf("XP edit, 10,000 characters typed one WM_CHAR at a time: %.2f s%s; per character %.0f us at 100 "
                "and %.0f us at 10,000 characters; ratio %.2f\n",
                Best, Runs > 1 ? " (best run)" : "", Small * 1e6, Large * 1e6, Large / Small);
    std::fflush(stdout);
    // The windows go with the process: hiding a top-level window only waits here.
    ExitProcess(0);
} catch (const std::exception& E) {
    std::fprintf(stderr, "editbench: %s\n", E.what());
    return 1;
}
