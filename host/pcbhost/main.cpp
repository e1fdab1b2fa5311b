// pcbhost: drives the import plug-in the way the host application does and
// prints what the plug-in did, for scripts and the demo.
//
//   pcbhost describe
//   pcbhost recognise FILE [--host-says-missing]
//   pcbhost defaults
//   pcbhost import FILE [--escape-after N[,N...]] [--confirm yes|no] [--no-editor]
//                       [--no-client] [--host-says-missing] [--component-texts]
//                       [--fail NAME[@N]=RESULT]... [--log]
//   pcbhost session DIR
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BoxAnswerer.h"
#include "FaultReport.h"
#include "HostPaths.h"
#include "HostClient.h"
#include "skin/GlobalBuffer.h"
#include "tamsek/TamsekControl.h"

using json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------
// The host's drawing buffer, shared with the skinning pack of every plug-in.

namespace {

// Stays at one address for the life of the process: GetGlobalBuffer hands out a pointer to it, so
// its fields may change but the object may not be replaced.
TGlobalBufferDescriptor gBuffer{};

void AllocateGlobalBuffer() {
    int w = GetSystemMetrics(SM_CXSCREEN);
    int h = GetSystemMetrics(SM_CYSCREEN);
    // One unusable dimension zeroes both, so the buffer is either a full rectangle or empty.
    if (w <= 0 || h <= 0) w = h = 0;
    gBuffer.Width = w;
    gBuffer.Height = h;
    gBuffer.BitsPerPixel = 32;
    // The cast makes the product a size_t rather than an int. A 1920 by 1080 screen takes
    // 2,073,600 pixels of 4 bytes, 8,294,400 bytes in all, cleared to zero.
    gBuffer.Bits = (w && h) ? std::calloc(static_cast<std::size_t>(w) * h, 4) : nullptr;
    // Keeps the rule that null Bits goes with a size of 0 by 0, also when the allocation fails, so
    // a reader that goes by the size touches no memory.
    if (!gBuffer.Bits) gBuffer.Width = gBuffer.Height = 0;
}

}  // namespace

extern "C" __stdcall const TGlobalBufferDescriptor* GetGlobalBuffer() { return &gBuffer; }

namespace {

// ---------------------------------------------------------------------------
// Errors

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A failure of the environment rather than of the command line: RunCommandLine turns it into exit
// status 1 without the usage text.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char kUsage[] =
    "usage: pcbhost describe\n"
    "       pcbhost recognise FILE [--host-says-missing]\n"
    "       pcbhost defaults\n"
    "       pcbhost import FILE [--escape-after N[,N...]] [--confirm yes|no] [--no-editor]\n"
    "                           [--no-client] [--host-says-missing] [--component-texts]\n"
    "                           [--fail NAME[@N]=RESULT]... [--log]\n"
    "       pcbhost session DIR\n";

// Host strings are 8-bit; JSON carries each byte as the code point of that value.
std::string Latin1ToUtf8(const std::string& s) {
    // The JSON library throws when it dumps a string that is not valid UTF-8, so captions and
    // texts must pass through here first.
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Bytes from 0x80 up become two: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Where commands print: standard output, or a request's own file in a session.
FILE* gOut = nullptr;

void PrintLine(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), gOut);
    std::fputc('\n', gOut);
    // Flushed line by line because a fault or an abort ends the process through TerminateProcess,
    // which drops whatever the C run-time still holds in its buffers.
    std::fflush(gOut);
}

// The host passes full Windows paths as counted strings; a name it cannot pass is a usage error.
std::vector<std::uint8_t> CountedFullPath(const std::string& file, std::string* fullOut) {
    try {
        return hostsupport::CountedFullPath(file, fullOut);
    } catch (const std::runtime_error& e) {
        // Changing the type moves the failure from exit status 1 to status 2 with the usage text.
        throw UsageError(e.what());
    }
}

// ---------------------------------------------------------------------------
// The plug-in, bound by the names the host looks for.

class Plugin {
public:
    using DescriptionFn = const char*(__stdcall*)();
    // Boolean results are one byte: only AL is read.
    using RecogniseFn = std::uint8_t(__stdcall*)(const std::uint8_t*);
    using ImportFn = std::uint8_t(__stdcall*)(const std::uint8_t*, const std::uint8_t*);

    // Either all three entry points are bound or the constructor throws, so the methods call them
    // without checking for null.
    Plugin() {
        std::string path = hostsupport::ExeFolder() + "Corvel.dll";
        module_ = LoadLibraryA(path.c_str());
        if (!module_) throw HostError("cannot load " + path);
        description_ = Bind<DescriptionFn>("GetPcbImporterDescription");
        recognise_ = Bind<RecogniseFn>("RecognisedPCBFile");
        import_ = Bind<ImportFn>("ImportFileIntoPcb");
    }
    ~Plugin() {
        if (module_) FreeLibrary(module_);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    std::string Description() const {
        const char* s = description_();
        // Building a std::string from a null pointer is undefined, so a null description becomes
        // an empty one.
        return s ? std::string(s) : std::string();
    }
    bool Recognised(const std::uint8_t* name) const { return recognise_(name) != 0; }
    bool Import(const std::uint8_t* name, const std::uint8_t* reserved) const {
        return import_(name, reserved) != 0;
    }

private:
    template <class Fn>
    Fn Bind(const char* name) {
        FARPROC p = GetProcAddress(module_, name);
        if (!p) throw HostError(std::string("Corvel.dll does not export ") + name);
        // The step through void* keeps compilers from warning about a cast between unrelated
        // function types.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
    }

    HMODULE module_ = nullptr;
    DescriptionFn description_ = nullptr;
    RecogniseFn recognise_ = nullptr;
    ImportFn import_ = nullptr;
};

// ---------------------------------------------------------------------------
// The PCB editor stand-in.

std::unique_ptr<TamsekControl> LoadEditor() {
    auto editor = std::make_unique<TamsekControl>();
    if (!editor->loaded()) throw HostError("cannot load Tamsek.dll");
    return editor;
}

// Parses without exceptions. Malformed text gives a discarded value, which is replaced by null so
// that the printed output stays valid JSON.
json ParseEditorJson(const std::string& text) {
    json j = json::parse(text, nullptr, false);
    return j.is_discarded() ? json() : j;
}

// ---------------------------------------------------------------------------
// Escape presses at chosen progress steps.

std::map<int, int> gEscapeAt;  // progress update number -> presses

// For the test harness's own tests: with PCBHOST_CRASH_ON_PROGRESS set, the first progress
// update of an import writes to address 0, a crash in the middle of the plug-in's call.
bool gCrashOnProgress = false;
volatile std::uintptr_t gNowhere = 0;  // read at run time: the write stays in the code

// Called by the editor during Import, on each progress update. It uses find rather than operator[]
// so that looking up a step does not add an entry to gEscapeAt. The presses go to the queue of the
// calling thread, not to a window, so they wait there until that thread reads its messages.
void __cdecl OnPercentUpdate(int updatesSoFar) {
    if (gCrashOnProgress) *reinterpret_cast<volatile int*>(gNowhere) = 1;
    auto it = gEscapeAt.find(updatesSoFar);
    if (it == gEscapeAt.end()) return;
    for (int i = 0; i < it->second; ++i)
        PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
}

// Zero passes in spite of the name; a caller that needs at least 1 checks that itself, as the
// --fail call number does.
int ParsePositive(const std::string& s, const char* what) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // An empty string needs its own test, since strtol returns 0 for it with end at the
    // terminator. For "12x" end stops at the x, so the text is refused.
    if (s.empty() || *end || errno || v < 0 || v > 0x7FFFFFFF)
        throw UsageError(std::string("bad ") + what + ": " + s);
    return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
// Commands

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)
};

// Options that take a value; the rest are flags.
bool TakesValue(const std::string& name) {
    return name == "--escape-after" || name == "--confirm" || name == "--fail";
}

// Needs argc of at least 2, which Run has checked. Options and files may come in any order, and
// options keep the order and the repeats of the command line: Import lets the last --confirm win
// but adds up each --escape-after.
Args ParseArgs(int argc, char** argv, const std::vector<std::string>& allowed) {
    Args a;
    a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        // Only a leading "--" marks an option, so "-x" counts as a positional argument.
        if (s.rfind("--", 0) != 0) {
            a.positional.push_back(s);
            continue;
        }
        bool known = false;
        for (const std::string& n : allowed) known = known || n == s;
        if (!known) throw UsageError("unknown option " + s + " for " + a.command);
        std::string value;
        if (TakesValue(s)) {
            if (i + 1 >= argc) throw UsageError(s + " needs a value");
            // The next argument is taken as it stands, even when it begins with "--".
            value = argv[++i];
        }
        a.options.emplace_back(s, value);
    }
    return a;
}

bool HasFlag(const Args& a, const char* name) {
    for (const auto& o : a.options)
        if (o.first == name) return true;
    return false;
}

std::string OneFile(const Args& a) {
    if (a.positional.size() != 1) throw UsageError(a.command + " needs exactly one FILE");
    return a.positional[0];
}

int Describe(const Args& a) {
    if (!a.positional.empty()) throw UsageError("describe takes no arguments");
    Plugin plugin;
    PrintLine(Latin1ToUtf8(plugin.Description()));
    return 0;
}

int Recognise(const Args& a) {
    // The name is resolved before the plug-in is loaded, so a bad FILE is reported as a usage
    // error even where Corvel.dll cannot be loaded.
    std::vector<std::uint8_t> name = CountedFullPath(OneFile(a), nullptr);
    if (HasFlag(a, "--host-says-missing")) hostclient::SetExistOverride(hostclient::ExistNever);
    Plugin plugin;
    PrintLine(plugin.Recognised(name.data()) ? "true" : "false");
    return 0;
}

struct KindName {
    std::uint8_t kind;
    const char* name;
};
// The kind numbers are passed to NewObject as they are, and the names become the keys of the
// output. The numbers are not contiguous: 15 is followed by 21.
constexpr KindName kKinds[] = {
    {1, "Arc"},          {2, "Pad"},      {3, "Via"},         {4, "Track"},
    {5, "Text"},         {6, "Fill"},     {7, "FromTo"},      {8, "Net"},
    {9, "Component"},    {10, "Polygon"}, {11, "Dimension"},  {12, "Coordinate"},
    {13, "Class"},       {14, "Rule"},    {15, "ManualFromTo"}, {21, "BoardOutline"},
};

int Defaults(const Args& a) {
    if (!a.positional.empty()) throw UsageError("defaults takes no arguments");
    auto editor = LoadEditor();
    editor->Reset();
    json out = json::object();
    for (const KindName& k : kKinds) {
        std::uint32_t handle = editor->NewObject(k.kind);
        // A zero handle means no object was made; the kind is still listed, with null as its
        // value.
        out[k.name] = handle ? ParseEditorJson(editor->objectJson(handle)) : json();
    }
    PrintLine(out.dump(2));
    return 0;
}

// Works in a fixed order: check the options, prepare the editor and the host settings, load the
// plug-in, run it under a BoxAnswerer, then read the editor's state. The exit status is 0 even
// when the plug-in returns false; that outcome is in the "result" field.
int Import(const Args& a) {
    std::string full;
    std::vector<std::uint8_t> name = CountedFullPath(OneFile(a), &full);
    const std::uint8_t reserved[1] = {0};

    bool noEditor = false, withLog = false, confirmYes = true;
    for (const auto& [opt, value] : a.options) {
        if (opt == "--no-editor") noEditor = true;
        if (opt == "--log") withLog = true;
        if (opt == "--confirm") {
            if (value != "yes" && value != "no") throw UsageError("--confirm takes yes or no");
            confirmYes = value == "yes";
        }
        if (opt == "--escape-after") {
            std::size_t start = 0;
            while (true) {
                std::size_t comma = value.find(',', start);
                // Counts presses per step: "3,3,7" gives two presses at update 3 and one at update
                // 7. For the last piece comma is npos, and substr cuts the oversized length at the
                // end of the string. An empty piece, as in "3,", is refused by ParsePositive.
                ++gEscapeAt[ParsePositive(value.substr(start, comma - start), "--escape-after")];
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        if (opt == "--fail" && value.find('=') == std::string::npos)
            throw UsageError("--fail takes NAME=RESULT or NAME@N=RESULT");
    }

    std::unique_ptr<TamsekControl> editor;
    json board;  // null without an editor
    // With --no-editor this whole block is skipped: no progress hook is installed, so
    // --escape-after has no effect, and --fail is checked only for its equals sign.
    if (!noEditor) {
        editor = LoadEditor();
        editor->Reset();
        editor->SetLogging(withLog ? 1 : 0);
        board = editor->OpenBoard(full.c_str());
        if (HasFlag(a, "--component-texts")) editor->SetComponentTexts(1);
        // A second pass over the options, since failures can be set only once the editor exists.
        // It comes after OpenBoard, so that call runs before any failure is set.
        for (const auto& [opt, value] : a.options) {
            if (opt != "--fail") continue;
            // NAME=RESULT fails every call of the entry, NAME@N=RESULT only its Nth call.
            std::size_t eq = value.find('=');
            std::string result = value.substr(eq + 1);
            char* end = nullptr;
            errno = 0;
            // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. A Windows long has 32
            // bits, so a result with the top bit set must be written as a negative number:
            // -2147467259 for 0x80004005.
            long r = std::strtol(result.c_str(), &end, 0);
            if (result.empty() || *end || errno) throw UsageError("bad --fail result: " + value);
            std::string entry = value.substr(0, eq);
            // For "X@2=-1" the entry is "X@2" and the result -1; the part after the @ gives call
            // number 2 and the part before it the name X.
            const std::size_t at = entry.find('@');
            if (at == std::string::npos) {
                editor->SetFailure(entry.c_str(), static_cast<std::int32_t>(r));
            } else {
                const int nth = ParsePositive(entry.substr(at + 1), "--fail call number");
                if (nth < 1) throw UsageError("bad --fail call number: " + value);
                editor->SetFailureAt(entry.substr(0, at).c_str(), nth, static_cast<std::int32_t>(r));
            }
        }
        gCrashOnProgress = std::getenv("PCBHOST_CRASH_ON_PROGRESS") != nullptr;
        // The hook is installed only when there are presses to post or a crash to cause; otherwise
        // the import runs without it.
        editor->SetUpdateHook(gEscapeAt.empty() && !gCrashOnProgress ? nullptr : &OnPercentUpdate);
    }
    if (HasFlag(a, "--no-client")) hostclient::SetHasClient(false);
    if (HasFlag(a, "--host-says-missing")) hostclient::SetExistOverride(hostclient::ExistNever);

    // Declared after the editor, so it is destroyed first: the plug-in is released while the
    // editor is still loaded.
    Plugin plugin;
    // Must exist before the plug-in is called, and on this same thread, because its hook sees only
    // boxes created on the thread that made it.
    hostsupport::BoxAnswerer answerer(confirmYes);
    bool recognised = plugin.Recognised(name.data());
    // Runs whatever Recognised returned, so the output can show both answers for a file the
    // plug-in does not recognise.
    bool result = plugin.Import(name.data(), reserved);

    // The ordered JSON type prints keys in the order they are added here.
    json out;
    out["recognised"] = recognised;
    out["result"] = result;
    out["board"] = board;
    json state = editor ? ParseEditorJson(editor->stateJson(withLog)) : json();
    // Gives the fallback when there is no editor, when its state did not parse or when the key is
    // absent, so the output has the same keys in each case.
    auto field = [&](const char* key, json empty) {
        return state.is_object() && state.contains(key) ? state[key] : empty;
    };
    out["progress"] = field("progress", json());
    json boxes = json::array();
    for (const hostsupport::BoxRecord& r : answerer.records())
        boxes.push_back({{"caption", Latin1ToUtf8(r.caption)},
                         {"text", Latin1ToUtf8(r.text)},
                         {"answer", r.yes ? "yes" : "no"}});
    out["confirmations"] = boxes;
    out["objects"] = field("objects", json::array());
    out["calls"] = field("calls", json::object());
    out["violations"] = field("violations", json::array());
    out["log"] = withLog ? field("log", json::array()) : json::array();
    if (editor) editor->SetUpdateHook(nullptr);
    PrintLine(out.dump(2));
    return 0;
}

struct Command {
    const char* name;
    int (*run)(const Args&);
    std::vector<std::string> options;
};

// What one command may have changed in the host; each command of a session starts anew.
void ResetHost() {
    // Run calls this before it looks up the command, so presses, a crash request or host overrides
    // from one session request cannot reach the next.
    gEscapeAt.clear();
    gCrashOnProgress = false;
    hostclient::SetHasClient(true);
    hostclient::SetExistOverride(hostclient::ExistReal);
}

int Run(int argc, char** argv) {
    static const Command kCommands[] = {
        {"describe", &Describe, {}},
        {"recognise", &Recognise, {"--host-says-missing"}},
        {"defaults", &Defaults, {}},
        {"import", &Import,
         {"--escape-after", "--confirm", "--no-editor", "--no-client", "--host-says-missing",
          "--component-texts", "--fail", "--log"}},
    };
    if (argc < 2) throw UsageError("no command");
    ResetHost();
    // Each command's own option list goes to ParseArgs, so an option of another command is
    // refused. "session" is not in the table, so a session request cannot start a nested session.
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(ParseArgs(argc, argv, c.options));
    throw UsageError(std::string("unknown command ") + argv[1]);
}

// One command line: its output to gOut, its errors to err; returns the exit status.
int RunCommandLine(int argc, char** argv, FILE* err) {
    // UsageError must be caught first: it derives from std::exception, and the other order would
    // lose status 2 and the usage text.
    try {
        return Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(err, "pcbhost: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(err, "pcbhost: %s\n", e.what());
        return 1;
    }
}

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// pcbhost session DIR: many commands in one process, for scripts, since starting a
// process under wine costs far more than a command. Request N is the file DIR\N.args,
// one argument per line (written whole, then renamed into place); its output goes to
// N.out and N.err, and its exit status to N.status, which comes last. The session ends
// when DIR\end appears, or after a minute without a request.
int Session(const std::string& dir) {
    constexpr DWORD kIdleMs = 60000;
    for (int n = 1;; ++n) {
        const std::string base = dir + "\\" + std::to_string(n);
        // Taken anew for each request, so time spent running a command does not count as idle. The
        // unsigned subtraction stays right when the tick counter wraps.
        const DWORD idleSince = GetTickCount();
        // The request is looked for before the end marker, so requests already in place are still
        // served after DIR\end appears, as long as their numbers follow on without a gap.
        while (!FileExists(base + ".args")) {
            if (FileExists(dir + "\\end")) return 0;
            if (GetTickCount() - idleSince > kIdleMs) {
                std::fprintf(stderr, "pcbhost: session %s: no request for a minute\n", dir.c_str());
                return 1;
            }
            Sleep(5);
        }
        // Fills the place of argv[0], so the first line of the file becomes argv[1], the command.
        // If the file cannot be opened this is the only argument, and Run reports that there is no
        // command.
        std::vector<std::string> args{"pcbhost"};
        if (FILE* in = std::fopen((base + ".args").c_str(), "rb")) {
            std::string line;
            for (int c; (c = std::fgetc(in)) != EOF;) {
                if (c != '\n') {
                    line += static_cast<char>(c);
                    continue;
                }
                // The file is read in binary mode, so the carriage return of a CRLF line has to be
                // removed by hand. An empty line is kept as an empty argument.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                args.push_back(line);
                line.clear();
            }
            if (!line.empty()) args.push_back(line);  // a last line without its end
            std::fclose(in);
        }
        // These pointers go into the strings of args, which must not be changed or resized until
        // the command has run. The closing null is not counted in the argc passed on.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        FILE* out = std::fopen((base + ".out").c_str(), "wb");
        FILE* err = std::fopen((base + ".err").c_str(), "wb");
        // Stands as the result when either output file could not be opened; the command is then
        // not run.
        int status = 1;
        if (out && err) {
            gOut = out;
            status = RunCommandLine(static_cast<int>(args.size()), argv.data(), err);
            gOut = stdout;
        }
        // Both files are closed before the status appears, so a script that waits for N.status
        // finds the output complete.
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        const std::string done = base + ".status";
        // Written under a temporary name and then renamed, so a reader never sees a status file
        // that is still empty.
        if (FILE* f = std::fopen((done + ".new").c_str(), "wb")) {
            std::fprintf(f, "%d\n", status);
            std::fclose(f);
        }
        // MoveFileA does not replace an existing file, so an N.status left in DIR from an earlier
        // session ends this one with status 1.
        if (!MoveFileA((done + ".new").c_str(), done.c_str())) {
            std::fprintf(stderr, "pcbhost: session %s: cannot write %s\n", dir.c_str(), done.c_str());
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Installed first, so that faults in the later steps are reported too.
    hostsupport::InstallFaultReport();
    // Keeps each newline a single byte, as in the session's output files, which are opened in
    // binary mode.
    _setmode(_fileno(stdout), _O_BINARY);
    gOut = stdout;
    // Done before a command can load the plug-in, so GetGlobalBuffer already has its final
    // contents when it is first asked.
    AllocateGlobalBuffer();
    // With any other number of arguments "session" falls through to RunCommandLine, which reports
    // it as an unknown command and prints the usage.
    if (argc == 3 && std::strcmp(argv[1], "session") == 0) return Session(argv[2]);
    return RunCommandLine(argc, argv, stderr);
}
