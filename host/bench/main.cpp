// pcbbench: times imports of one file through the host stand-ins and prints one JSON
// document; tools/bench.py generates the files, runs this and prints the table.
//
//   pcbbench FILE [--runs N] [--floor-runs N] [--peek-calls N]
//
// Per import run: wall-clock time around ImportFileIntoPcb, the time the editor
// stand-in spent inside its entry points, and the plug-in's PeekMessageA calls with
// the time spent in them (counted and timed by a forwarder put into the plug-in's
// import address table; the plug-in itself is unchanged). Each run is repeated with
// the forwarder answering every poll "no message" itself ("quiet_runs").
// Besides: the time of the three forward passes that the import makes over the file,
// done with the importer's own reader, the unit costs of an empty-queue PeekMessageA
// and of a clock read, and the peak memory of the process.
#include <windows.h>
#include <psapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CountedString.h"
#include "HostPaths.h"
#include "importer/InputFile.h"
#include "tamsek/TamsekControl.h"

using json = nlohmann::ordered_json;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

double Now() {
    static const double period = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? 1.0 / static_cast<double>(f.QuadPart) : 0.0;
    }();
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return static_cast<double>(v.QuadPart) * period;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// ---------------------------------------------------------------------------
// Message polls of the plug-in, counted by a forwarder in its import address table.

using PeekFn = BOOL(WINAPI*)(LPMSG, HWND, UINT, UINT, UINT);
PeekFn gRealPeek = nullptr;
std::uint64_t gPolls = 0;
std::int64_t gPollTicks = 0;  // inside the real PeekMessageA

bool gAnswerEmpty = false;  // answer every poll "no message" without asking the system

BOOL WINAPI CountingPeekMessageA(LPMSG msg, HWND wnd, UINT first, UINT last, UINT remove) {
    ++gPolls;
    if (gAnswerEmpty) return FALSE;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    const BOOL r = gRealPeek(msg, wnd, first, last, remove);
    QueryPerformanceCounter(&t1);
    gPollTicks += t1.QuadPart - t0.QuadPart;
    return r;
}

double TicksToSeconds(std::int64_t ticks) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? static_cast<double>(ticks) / static_cast<double>(f.QuadPart) : 0.0;
}

// Replaces the slot of dllName!funcName in module's import address table. Slots are
// found by name where the import lookup table is there, else by the resolved address.
// The headers and thunks are those of this process's own width: PE32 with 4-byte
// slots on i686, PE32+ with 8-byte slots on x86_64.
bool PatchImport(HMODULE module, const char* dllName, const char* funcName, void* replacement,
                 void** original) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR_MAGIC) return false;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return false;
    HMODULE dll = GetModuleHandleA(dllName);
    void* resolved = dll ? reinterpret_cast<void*>(GetProcAddress(dll, funcName)) : nullptr;

    bool patched = false;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dllName) != 0) continue;
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        const auto* name = imp->OriginalFirstThunk
                               ? reinterpret_cast<const IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk)
                               : nullptr;
        for (; slot->u1.Function; ++slot, name = name ? name + 1 : nullptr) {
            bool match;
            if (name && !IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
                match = std::strcmp(reinterpret_cast<const char*>(byName->Name), funcName) == 0;
            } else {
                match = resolved && reinterpret_cast<void*>(slot->u1.Function) == resolved;
            }
            if (!match) continue;
            DWORD old = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &old)) return false;
            *original = reinterpret_cast<void*>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, old, &old);
            patched = true;
        }
    }
    return patched;
}

// ---------------------------------------------------------------------------
// The plug-in, bound by the names the host looks for.

class Plugin {
public:
    using ImportFn = std::uint8_t(__stdcall*)(const std::uint8_t*, const std::uint8_t*);

    Plugin() {
        std::string path = hostsupport::ExeFolder() + "Corvel.dll";
        module_ = LoadLibraryA(path.c_str());
        if (!module_) throw Failure("cannot load " + path);
        FARPROC p = GetProcAddress(module_, "ImportFileIntoPcb");
        if (!p) throw Failure("Corvel.dll does not export ImportFileIntoPcb");
        import_ = reinterpret_cast<ImportFn>(reinterpret_cast<void*>(p));
        void* original = nullptr;
        if (!PatchImport(module_, "user32.dll", "PeekMessageA", reinterpret_cast<void*>(&CountingPeekMessageA),
                         &original))
            throw Failure("Corvel.dll does not import user32!PeekMessageA");
        gRealPeek = reinterpret_cast<PeekFn>(original);
    }
    ~Plugin() { FreeLibrary(module_); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool Import(const std::uint8_t* name, const std::uint8_t* reserved) const { return import_(name, reserved) != 0; }

private:
    HMODULE module_ = nullptr;
    ImportFn import_ = nullptr;
};

// ---------------------------------------------------------------------------
// The floor: the three forward passes of an import, with the importer's reader.

struct FileCounts {
    std::int64_t lines = 0, primitives = 0, texts = 0, components = 0;
};

volatile std::int32_t gSink = 0;

void ReadPass(const char* path, FileCounts& c) {
    // Recognition: the first line.
    {
        TInputFile f;
        f.Open(path);
        String255 line;
        f.ReadString(line);
        gSink = gSink + line.Len;
        f.Close();
    }
    // The line count.
    {
        TInputFile f;
        f.Open(path);
        std::int64_t n = 0;
        while (!f.Eof()) {
            f.SkipLine();
            ++n;
        }
        c.lines = n;
        f.Close();
    }
    // The import's own reading: counts, primitive records, texts, components.
    TInputFile f;
    f.Open(path);
    std::int32_t acc = 0;
    const std::int32_t n = f.ReadInteger();
    f.SkipLine();
    std::int64_t read = 0;
    for (std::int32_t r = 0; r < n && !f.Eof(); ++r, ++read) {
        for (int k = 0; k < 6; ++k) acc ^= f.ReadInteger();
        f.SkipLine();
    }
    c.primitives = read;
    const std::int32_t t = f.ReadInteger();
    f.SkipLine();
    c.texts = t > 0 ? t : 0;
    CountedString<254> text;
    for (std::int32_t i = 0; i < t; ++i) {
        f.ReadString(text);
        f.SkipLine();
        for (int k = 0; k < 4; ++k) acc ^= f.ReadInteger();
        f.SkipLine();
        acc ^= static_cast<std::int32_t>(f.ReadReal());
        for (int k = 0; k < 4; ++k) acc ^= f.ReadInteger();
        f.SkipLine();
        acc ^= text.Len;
    }
    const std::int32_t cc = f.ReadInteger();
    f.SkipLine();
    c.components = cc > 0 ? cc : 0;
    CountedString<250> pattern;
    for (std::int32_t i = 0; i < cc; ++i) {
        f.ReadString(text);
        f.SkipLine();
        f.ReadString(pattern);
        f.SkipLine();
        f.ReadString(text);
        f.SkipLine();
        for (int k = 0; k < 8; ++k) acc ^= f.ReadInteger();
        f.SkipLine();
        acc ^= pattern.Len;
    }
    f.Close();
    gSink = gSink ^ acc;
}

// ---------------------------------------------------------------------------
// Unit costs

double PeekUnitCost(int calls) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    const double t0 = Now();
    for (int i = 0; i < calls; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    return calls > 0 ? (Now() - t0) / calls : 0.0;
}

double ClockUnitCost(int calls) {
    LARGE_INTEGER v;
    const double t0 = Now();
    for (int i = 0; i < calls; ++i) QueryPerformanceCounter(&v);
    return calls > 0 ? (Now() - t0) / calls : 0.0;
}

// ---------------------------------------------------------------------------
// Memory

json Memory() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    json m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
        m["peak_working_set"] = static_cast<std::uint64_t>(pmc.PeakWorkingSetSize);
        m["peak_pagefile"] = static_cast<std::uint64_t>(pmc.PeakPagefileUsage);
    } else {
        m["peak_working_set"] = 0;
        m["peak_pagefile"] = 0;
    }
    return m;
}

// ---------------------------------------------------------------------------

int Count(const char* s, const char* what) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 1000000000) throw Failure(std::string("bad ") + what + ": " + s);
    return static_cast<int>(v);
}

int Run(int argc, char** argv) {
    if (argc < 2) throw Failure("usage: pcbbench FILE [--runs N] [--floor-runs N] [--peek-calls N]");
    std::string file = argv[1];
    int runs = 3, floorRuns = 3, peekCalls = 20000;
    for (int i = 2; i < argc; ++i) {
        std::string o = argv[i];
        if (i + 1 >= argc) throw Failure(o + " needs a value");
        if (o == "--runs") runs = std::max(1, Count(argv[++i], "--runs"));
        else if (o == "--floor-runs") floorRuns = std::max(1, Count(argv[++i], "--floor-runs"));
        else if (o == "--peek-calls") peekCalls = Count(argv[++i], "--peek-calls");
        else throw Failure("unknown option " + o);
    }
    std::string full;
    const std::vector<std::uint8_t> name = hostsupport::CountedFullPath(file, &full);
    const std::uint8_t reserved[1] = {0};

    // The floor first: the same file through the importer's reader.
    FileCounts counts;
    std::vector<double> floors;
    for (int i = 0; i < floorRuns; ++i) {
        const double t0 = Now();
        ReadPass(full.c_str(), counts);
        floors.push_back(Now() - t0);
    }

    TamsekControl editor;
    if (!editor.loaded()) throw Failure("cannot load Tamsek.dll");
    if (!editor.SetTiming || !editor.ResetTiming || !editor.GetSecondsInside || !editor.GetTimingJson)
        throw Failure("Tamsek.dll has no timing");
    Plugin plugin;

    json out;
    out["file"] = full;
    out["lines"] = counts.lines;
    out["primitives"] = counts.primitives;
    out["texts"] = counts.texts;
    out["components"] = counts.components;
    out["floor_seconds"] = floors;
    out["floor_median"] = Median(floors);
    out["peek_unit_seconds"] = PeekUnitCost(peekCalls);
    out["clock_unit_seconds"] = ClockUnitCost(1000000);

    // Runs with real polls, then as many with every poll answered "no message" at once,
    // which leaves the plug-in's own time and the stand-in's without the system's cost.
    json runList = json::array(), quietList = json::array();
    std::vector<double> times;
    for (int i = 0; i < 2 * runs; ++i) {
        gAnswerEmpty = i >= runs;
        editor.Reset();  // forgets the previous run's objects; timing off
        editor.SetLogging(0);
        editor.OpenBoard(full.c_str());
        editor.SetTiming(1);
        editor.ResetTiming();
        gPolls = 0;
        gPollTicks = 0;
        const double t0 = Now();
        const bool result = plugin.Import(name.data(), reserved);
        const double seconds = Now() - t0;
        editor.SetTiming(0);
        json r;
        r["result"] = result;
        r["seconds"] = seconds;
        r["inside_seconds"] = editor.GetSecondsInside();
        r["polls"] = gPolls;
        r["poll_seconds"] = TicksToSeconds(gPollTicks);
        json timing = json::parse(editor.timingJson(), nullptr, false);
        r["entries"] = timing.is_object() && timing.contains("entries") ? timing["entries"] : json::object();
        if (gAnswerEmpty) {
            quietList.push_back(std::move(r));
        } else {
            runList.push_back(std::move(r));
            times.push_back(seconds);
        }
    }
    gAnswerEmpty = false;
    editor.Reset();
    out["runs"] = runList;
    out["quiet_runs"] = quietList;
    out["median_seconds"] = Median(times);
    out["memory"] = Memory();

    const std::string text = out.dump();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcbbench: %s\n", e.what());
        return 1;
    }
}
