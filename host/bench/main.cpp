// pcbbench: times imports of one file through the host stand-ins and prints one JSON
// document; tools/bench.py generates the files, runs this and prints the table.
//
//   pcbbench [--rounds N] [--samples N] --file FILE [--runs N] [--quiet-runs N] [--file ...]
//
// Two kinds of import run of each file: --runs with the system's message polls, and
// --quiet-runs in which a forwarder put into the plug-in's import address table answers
// every PeekMessageA "no message" itself (the plug-in is unchanged and takes the same
// path: the queue is empty during the bench either way), spread over --rounds rounds.
// Per run: the wall-clock time around ImportFileIntoPcb, this thread's CPU time and the
// time it waited for a processor, the wall-clock time the editor stand-in spent inside
// its entry points, the polls with their time, and the wall-clock time in the plug-in's
// file calls (fopen, fread, fclose: the calls of the import that ask the wine server).
// Before and after each run, --samples samples each of an empty-queue PeekMessageA and
// of the stand-in's timer per entry call (with the part of it inside the timed spans),
// and one of the floor: the three forward passes that an import makes over the file,
// done with the importer's own reader. After the rounds, one more quiet import of each
// file counts the plug-in's own heap: what it holds in blocks from the C library's
// malloc family, at most, above what it held before the import.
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
#include "FaultReport.h"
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

// ---------------------------------------------------------------------------
// This thread's CPU time and the time it waited, runnable, for a processor.
//
// Under wine, GetThreadTimes costs about 30 us a call and moves in steps of 10 ms, and
// QueryThreadCycleTime is not implemented. Linux keeps both figures to the nanosecond in
// the thread's schedstat file, which wine shows on its Z: drive. Wine's server opens the
// files, so /proc/self is the server's; the bench finds its own process by its name and,
// when tools/bench.py set it, the CORVEL_BENCH_TAG of its environment, and checks that
// the file's thread is this one by spinning. Elsewhere: GetThreadTimes, without the wait.

struct ThreadTimes {
    double cpu = 0;
    double waited = 0;
};

std::string ReadSmallFile(const std::string& path, std::size_t limit) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string s;
    char buf[4096];
    DWORD got = 0;
    while (s.size() < limit && ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
    CloseHandle(h);
    return s;
}

std::string EnvironmentValue(const char* name) {
    char buf[256];
    const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

class ThreadClock {
public:
    ThreadClock() {
        const std::string comm = OwnName().substr(0, 15) + "\n";  // Linux keeps 15 characters
        const std::string tag = EnvironmentValue("CORVEL_BENCH_TAG");
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA("Z:\\proc\\*", &fd);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            const std::string pid = fd.cFileName;
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string dir = "Z:\\proc\\" + pid + "\\";
            if (ReadSmallFile(dir + "comm", 64) != comm) continue;
            if (!tag.empty() &&
                ReadSmallFile(dir + "environ", 1 << 20).find(std::string("CORVEL_BENCH_TAG=") + tag + '\0') ==
                    std::string::npos)
                continue;
            // The process's first thread, which is the one that runs main under wine.
            if (Open(dir + "task\\" + pid + "\\schedstat")) break;
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
    ~ThreadClock() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    ThreadClock(const ThreadClock&) = delete;
    ThreadClock& operator=(const ThreadClock&) = delete;

    bool MeasuresWait() const { return file_ != INVALID_HANDLE_VALUE; }
    const char* Source() const { return MeasuresWait() ? "schedstat" : "GetThreadTimes"; }

    ThreadTimes Read() {
        ThreadTimes t;
        if (file_ != INVALID_HANDLE_VALUE && ReadSchedstat(file_, t)) return t;
        FILETIME created, exited, kernel, user;
        if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
            t.cpu = (Ticks(kernel) + Ticks(user)) * 1e-7;
        return t;
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;

    static double Ticks(const FILETIME& f) {
        return static_cast<double>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    }

    static std::string OwnName() {
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string s(path, n < MAX_PATH ? n : 0);
        return s.substr(s.find_last_of("\\/") + 1);
    }

    static bool ReadSchedstat(HANDLE h, ThreadTimes& t) {
        // Linux brings a running thread's time up to date when it gives up the processor.
        SwitchToThread();
        char buf[128];
        DWORD got = 0;
        OVERLAPPED at{};  // from the start each time
        if (!ReadFile(h, buf, sizeof buf - 1, &got, &at) || got == 0) return false;
        buf[got] = '\0';
        char* end = nullptr;
        const unsigned long long cpu = std::strtoull(buf, &end, 10);
        if (end == buf) return false;
        t.cpu = static_cast<double>(cpu) * 1e-9;
        t.waited = static_cast<double>(std::strtoull(end, nullptr, 10)) * 1e-9;
        return true;
    }

    bool Open(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        ThreadTimes a, b;
        const bool read = ReadSchedstat(h, a);
        const double t0 = Now();
        while (Now() - t0 < 0.02) {
        }
        // Another thread would not have run for most of the spin.
        if (read && ReadSchedstat(h, b) && b.cpu - a.cpu >= 0.25 * 0.02) {
            file_ = h;
            return true;
        }
        CloseHandle(h);
        return false;
    }
};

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

// The plug-in's file calls, timed by forwarders in its import address table.
using FopenFn = FILE*(__cdecl*)(const char*, const char*);
using FreadFn = std::size_t(__cdecl*)(void*, std::size_t, std::size_t, FILE*);
using FcloseFn = int(__cdecl*)(FILE*);
FopenFn gRealFopen = nullptr;
FreadFn gRealFread = nullptr;
FcloseFn gRealFclose = nullptr;
std::int64_t gFileTicks = 0;

std::int64_t Ticks() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

FILE* __cdecl TimedFopen(const char* name, const char* mode) {
    const std::int64_t t0 = Ticks();
    FILE* f = gRealFopen(name, mode);
    gFileTicks += Ticks() - t0;
    return f;
}

std::size_t __cdecl TimedFread(void* buf, std::size_t size, std::size_t count, FILE* f) {
    const std::int64_t t0 = Ticks();
    const std::size_t n = gRealFread(buf, size, count, f);
    gFileTicks += Ticks() - t0;
    return n;
}

int __cdecl TimedFclose(FILE* f) {
    const std::int64_t t0 = Ticks();
    const int r = gRealFclose(f);
    gFileTicks += Ticks() - t0;
    return r;
}

// The plug-in's heap, counted by forwarders of the malloc family that are put into its
// import address table for one import only, so that they cost the timed runs nothing.
// Sizes are the C library's own (_msize), also of blocks allocated before counting began.
using MallocFn = void*(__cdecl*)(std::size_t);
using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFn = void*(__cdecl*)(void*, std::size_t);
using FreeFn = void(__cdecl*)(void*);
using StrdupFn = char*(__cdecl*)(const char*);
using MsizeFn = std::size_t(__cdecl*)(void*);
MallocFn gRealMalloc = nullptr;
CallocFn gRealCalloc = nullptr;
ReallocFn gRealRealloc = nullptr;
FreeFn gRealFree = nullptr;
StrdupFn gRealStrdup = nullptr;
MsizeFn gMsize = nullptr;
std::int64_t gHeld = 0, gPeakHeld = 0;

void Held(std::int64_t change) {
    gHeld += change;
    gPeakHeld = std::max(gPeakHeld, gHeld);
}
std::int64_t SizeOf(void* p) { return p ? static_cast<std::int64_t>(gMsize(p)) : 0; }

void* __cdecl CountingMalloc(std::size_t n) {
    void* p = gRealMalloc(n);
    Held(SizeOf(p));
    return p;
}
void* __cdecl CountingCalloc(std::size_t n, std::size_t size) {
    void* p = gRealCalloc(n, size);
    Held(SizeOf(p));
    return p;
}
void* __cdecl CountingRealloc(void* p, std::size_t n) {
    const std::int64_t old = SizeOf(p);
    void* q = gRealRealloc(p, n);
    if (q) Held(SizeOf(q) - old);
    else if (n == 0) Held(-old);  // freed; a failed realloc keeps the block
    return q;
}
void __cdecl CountingFree(void* p) {
    Held(-SizeOf(p));
    gRealFree(p);
}
char* __cdecl CountingStrdup(const char* s) {
    char* p = gRealStrdup(s);
    Held(SizeOf(p));
    return p;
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
        Forward("fopen", &TimedFopen, gRealFopen);
        Forward("fread", &TimedFread, gRealFread);
        Forward("fclose", &TimedFclose, gRealFclose);
        HMODULE crt = GetModuleHandleA("msvcrt.dll");
        gMsize = crt ? reinterpret_cast<MsizeFn>(reinterpret_cast<void*>(GetProcAddress(crt, "_msize"))) : nullptr;
        if (!gMsize) throw Failure("msvcrt.dll has no _msize");
    }
    ~Plugin() { FreeLibrary(module_); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool Import(const std::uint8_t* name, const std::uint8_t* reserved) const { return import_(name, reserved) != 0; }

    // Puts the heap counters into the plug-in's import table (on) or the C library back.
    void CountHeap(bool on) {
        Switch(on, "malloc", &CountingMalloc, gRealMalloc);
        Switch(on, "calloc", &CountingCalloc, gRealCalloc);
        Switch(on, "realloc", &CountingRealloc, gRealRealloc);
        Switch(on, "free", &CountingFree, gRealFree);
        Switch(on, "_strdup", &CountingStrdup, gRealStrdup);
    }

private:
    HMODULE module_ = nullptr;
    ImportFn import_ = nullptr;

    template <typename Fn>
    void Forward(const char* name, Fn forwarder, Fn& real) {
        void* original = nullptr;
        if (!PatchImport(module_, "msvcrt.dll", name, reinterpret_cast<void*>(forwarder), &original))
            throw Failure(std::string("Corvel.dll does not import msvcrt!") + name);
        real = reinterpret_cast<Fn>(original);
    }
    template <typename Fn>
    void Restore(const char* name, Fn real) {
        void* forwarder = nullptr;
        if (!PatchImport(module_, "msvcrt.dll", name, reinterpret_cast<void*>(real), &forwarder))
            throw Failure(std::string("cannot put msvcrt!") + name + " back into Corvel.dll");
    }
    template <typename Fn>
    void Switch(bool on, const char* name, Fn forwarder, Fn& real) {
        if (on) Forward(name, forwarder, real);
        else Restore(name, real);
    }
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
// Unit-cost samples, taken before and after each import run.

struct Samples {
    json pollWall = json::array(), pollCpu = json::array();  // per empty-queue poll
    json timer = json::array();                               // per timed entry call
    json timerInside = json::array();                         // of it inside the timed span
    json floorWall = json::array(), floorCpu = json::array();
};

constexpr int PollBatch = 100;
constexpr int TimerBatch = 50000;
constexpr int TimerRepeats = 3;  // of each batch; the least disturbed one counts
constexpr int EmptySpans = 10000;

using StubFn = std::int32_t(__stdcall*)(void);

// Takes `count` samples of each unit cost and one of the floor; returns the floor's CPU time.
double TakeSamples(int count, const char* path, ThreadClock& clock, TamsekControl& editor, StubFn stub,
                   FileCounts& counts, Samples& s) {
    editor.Reset();
    editor.SetLogging(0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (int k = 0; k < count; ++k) {
        ThreadTimes c0 = clock.Read();
        double t0 = Now();
        for (int i = 0; i < PollBatch; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        double t1 = Now();
        ThreadTimes c1 = clock.Read();
        s.pollWall.push_back((t1 - t0) / PollBatch);
        s.pollCpu.push_back((c1.cpu - c0.cpu) / PollBatch);

        // The same stub entry, timed and not, taking turns: the difference of the cheapest
        // batches is what timing adds to a call. A busy sibling processor slows a batch
        // down; it never speeds one up.
        double cost[2] = {1e9, 1e9};
        for (int k = 0; k < TimerRepeats; ++k)
            for (int on = 0; on < 2; ++on) {
                editor.SetTiming(on);
                c0 = clock.Read();
                for (int i = 0; i < TimerBatch; ++i) stub();
                c1 = clock.Read();
                cost[on] = std::min(cost[on], (c1.cpu - c0.cpu) / TimerBatch);
            }
        editor.SetTiming(0);
        s.timer.push_back(cost[1] - cost[0]);
        double inside = 1e9;
        for (int k = 0; k < TimerRepeats; ++k) inside = std::min(inside, editor.TimeEmptySpans(EmptySpans));
        s.timerInside.push_back(inside);
    }
    ThreadTimes c0 = clock.Read();
    const double t0 = Now();
    ReadPass(path, counts);
    const double t1 = Now();
    const ThreadTimes c1 = clock.Read();
    s.floorWall.push_back(t1 - t0);
    s.floorCpu.push_back(c1.cpu - c0.cpu);
    return c1.cpu - c0.cpu;
}

std::uint64_t WorkingSet(bool peak) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
    return peak ? pmc.PeakWorkingSetSize : pmc.WorkingSetSize;
}

// ---------------------------------------------------------------------------

// One file: its runs of each kind, and what they found.
struct Bench {
    std::string full;
    std::vector<std::uint8_t> name;
    int runs = 3, quietRuns = 3;
    FileCounts counts;
    Samples samples;
    json runList = json::array();
    std::int64_t heapPeak = 0;
};

// How many of `total` fall into round k of `rounds`, spread evenly.
int Share(int total, int k, int rounds) { return (k + 1) * total / rounds - k * total / rounds; }

json ImportRun(bool quiet, Bench& b, ThreadClock& clock, TamsekControl& editor, const Plugin& plugin) {
    static const std::uint8_t reserved[1] = {0};
    gAnswerEmpty = quiet;
    editor.Reset();  // forgets the previous run's objects; timing off
    editor.SetLogging(0);
    editor.OpenBoard(b.full.c_str());
    editor.SetTiming(1);
    editor.ResetTiming();
    gPolls = 0;
    gPollTicks = 0;
    gFileTicks = 0;
    // The span runs from the end of the first clock read to the end of the second, so
    // that its wall-clock time covers what they measure: a read first gives up the
    // processor (SwitchToThread) and reads the figures once it has it back, so the first
    // read's wait for it lies in neither, the second's in both.
    const ThreadTimes c0 = clock.Read();
    const double s0 = Now();
    const bool result = plugin.Import(b.name.data(), reserved);
    const double seconds = Now() - s0;
    const ThreadTimes c1 = clock.Read();
    const double span = Now() - s0;
    editor.SetTiming(0);
    gAnswerEmpty = false;
    json r;
    r["quiet"] = quiet;
    r["result"] = result;
    r["seconds"] = seconds;
    r["span_seconds"] = span;
    r["cpu_seconds"] = c1.cpu - c0.cpu;
    if (clock.MeasuresWait()) r["waited_seconds"] = c1.waited - c0.waited;
    r["inside_seconds"] = editor.GetSecondsInside();
    r["polls"] = gPolls;
    r["poll_seconds"] = TicksToSeconds(gPollTicks);
    r["file_seconds"] = TicksToSeconds(gFileTicks);
    r["working_set"] = WorkingSet(false);
    json timing = json::parse(editor.timingJson(), nullptr, false);
    r["entries"] = timing.is_object() && timing.contains("entries") ? timing["entries"] : json::object();
    return r;
}

int Count(const char* s, const char* what) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 1000000000) throw Failure(std::string("bad ") + what + ": " + s);
    return static_cast<int>(v);
}

int Run(int argc, char** argv) {
    const char* usage = "usage: pcbbench [--rounds N] [--samples N] --file FILE [--runs N] [--quiet-runs N] ...";
    std::vector<Bench> files;
    int rounds = 0, samples = 3;
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        if (i + 1 >= argc) throw Failure(o + " needs a value");
        const char* v = argv[++i];
        if (o == "--file") {
            files.emplace_back();
            files.back().name = hostsupport::CountedFullPath(v, &files.back().full);
        } else if (o == "--rounds") {
            rounds = Count(v, "--rounds");
        } else if (o == "--samples") {
            samples = std::max(1, Count(v, "--samples"));
        } else if ((o == "--runs" || o == "--quiet-runs") && !files.empty()) {
            (o == "--runs" ? files.back().runs : files.back().quietRuns) = std::max(1, Count(v, o.c_str()));
        } else {
            throw Failure(o == "--runs" || o == "--quiet-runs" ? o + " before --file" : "unknown option " + o);
        }
    }
    if (files.empty()) throw Failure(usage);
    for (const Bench& b : files) rounds = std::max({rounds, b.runs, b.quietRuns});

    ThreadClock clock;
    TamsekControl editor;
    if (!editor.loaded()) throw Failure("cannot load Tamsek.dll");
    if (!editor.SetTiming || !editor.ResetTiming || !editor.GetSecondsInside || !editor.GetTimingJson ||
        !editor.TimeEmptySpans)
        throw Failure("Tamsek.dll has no timing");
    const auto stub = editor.entry<StubFn>("PcbApi_QueryFocusedPrimitive");
    if (!stub) throw Failure("Tamsek.dll has no PcbApi_QueryFocusedPrimitive");
    Plugin plugin;

    // Every file has runs in every round, so that a change of the machine's load falls on
    // all files and both kinds of run alike. Each run lies between two samples of the floor.
    for (int k = 0; k < rounds; ++k)
        for (Bench& b : files) {
            std::vector<bool> kinds(Share(b.quietRuns, k, rounds), true);
            kinds.insert(k % 2 ? kinds.end() : kinds.begin(), Share(b.runs, k, rounds), false);
            if (kinds.empty()) continue;
            double floor = TakeSamples(samples, b.full.c_str(), clock, editor, stub, b.counts, b.samples);
            for (bool quiet : kinds) {
                json r = ImportRun(quiet, b, clock, editor, plugin);
                const double before = floor;
                floor = TakeSamples(samples, b.full.c_str(), clock, editor, stub, b.counts, b.samples);
                r["floor_cpu_seconds"] = {before, floor};
                b.runList.push_back(std::move(r));
            }
        }
    // The plug-in's own heap: one quiet import more of each file, with the counters in.
    for (Bench& b : files) {
        gHeld = gPeakHeld = 0;
        plugin.CountHeap(true);
        json r = ImportRun(true, b, clock, editor, plugin);
        plugin.CountHeap(false);
        if (!r["result"].get<bool>()) throw Failure("the import that counts the heap returned False");
        b.heapPeak = gPeakHeld;
    }
    editor.Reset();

    json out;
    out["cpu_clock"] = clock.Source();
    out["files"] = json::array();
    for (Bench& b : files) {
        json f;
        f["file"] = b.full;
        f["lines"] = b.counts.lines;
        f["primitives"] = b.counts.primitives;
        f["texts"] = b.counts.texts;
        f["components"] = b.counts.components;
        f["runs"] = std::move(b.runList);
        f["samples"] = {{"poll_seconds", b.samples.pollWall},   {"poll_cpu_seconds", b.samples.pollCpu},
                        {"timer_seconds", b.samples.timer},     {"timer_inside_seconds", b.samples.timerInside},
                        {"floor_seconds", b.samples.floorWall}, {"floor_cpu_seconds", b.samples.floorCpu}};
        f["heap_peak_bytes"] = b.heapPeak;
        out["files"].push_back(std::move(f));
    }
    out["peak_working_set"] = WorkingSet(true);

    const std::string text = out.dump();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    hostsupport::InstallFaultReport();
    _setmode(_fileno(stdout), _O_BINARY);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pcbbench: %s\n", e.what());
        return 1;
    }
}
