// Control interface of the Tamsek.dll stand-in: the host PCB editor library that
// tests and the demo load in place of the real one. Besides the 238 PcbApi_/PCBAPI_
// entry points (stdcall, undecorated) the DLL exports the cdecl functions below,
// which set up documents, inject failures and report what the plug-in did.
//
// Test programs do not link against Tamsek.dll: TamsekControl loads it with
// LoadLibraryA("Tamsek.dll") and binds the functions by name, so a program can also
// run without the library loaded at all.
//
// ---- Document model -------------------------------------------------------------
// Handles: every object and every board has a unique non-zero handle, 0x1000 upwards
// in creation order. Boards and objects share the handle space.
//
// Fields: an object holds, by name, every `var` field of the exchange calls that
// accept its kind (names as in the host's parameter lists: "X", "Y", "X2", "Width",
// "Layer", "Flags", "HostLong1", "Text", "NameTextHandle", ...), plus "BitField2"
// and "BitField3". Pads and vias also hold "ShapeOnLayer", "XSizeOnLayer" and
// "YSizeOnLayer" (arrays 0..82); pads hold "StackMode". Dimensions hold
// "ReferenceCount" and 200 reference entries; classes hold their member names.
//
// Defaults of a new object: every field non-zero and different from the other fields
// of its kind (bytes small, words 1000+, longs 100000+kind*1000+n, reals n+0.25,
// strings = the field's own name cut to its capacity, blocks a non-zero pattern),
// except:
//   - "NameTextHandle" / "CommentTextHandle" of a component: 0, or, after
//     Tamsek_SetComponentTexts(1), the handles of two new text objects;
//   - "StackMode" of a pad: 1 (set it to 2 to get the per-layer exchange);
//   - "Mirrored" of a text: 1;
//   - "IdByte" (what PcbApi_GetObjectIdFromObjectHandle returns in its low byte):
//     the kind, with bit 7 set on every other object created (the 2nd, 4th, ...);
//     the upper 24 bits of that call's 32-bit result are noise (0xA5A5A5);
//   - "ReferenceCount" 2; class members ["Member1", "Member2"].
// Read the actual defaults with Tamsek_GetObjectJson rather than hard-coding them.
//
// Board (Tamsek_OpenBoard): record fields "HostLong1", "HostString1", "HostByte1",
// "HostLong2".."HostLong5", "HostByte2", "HostByte3", "HostLong6"; per layer 1..82
// "LayerInfo", "LayerInfoByte1", "LayerInfoByte2" (the two byte fields of
// QueryBoardLayerInfo), "Layers.Name", "Layers.CopperThickness", "Layers.HostByte1",
// "Layers.HostByte2", "Layers.PrevLayer", "Layers.NextLayer", "Layers.HostByte3",
// "Layers.NetName" (planes 39..54), "Layers.Dielectric.Material" / ".HostByte1" /
// ".Constant" / ".Height"; option blocks "Grids.<f>", "OutputOptions.<f>" (with
// "OutputOptions.PlotLayers" / ".FlipLayers" 1..109), "GerberOptions.<f>",
// "PrinterOptions.<f>" (with "PrinterOptions.PlotterPens.Long1" / ".Long2" 1..8 and
// "PrinterOptions.CompositeLong1" / "CompositeLong2" / "CompositeByte1" /
// "CompositeLong3" 1..82), "PlacerOptions.<f>", "EcoOptions.<f>", where <f> is the
// host's parameter name (Byte1, Long1, String1, Real1, RealPair1, Block1, ...);
// "ExternalDielectric1.Material" / ".HostByte1" / ".Constant" / ".Height" and the same
// for "ExternalDielectric2"; "LayerPairs" and "PairCountResult".
// Board defaults: layer names "HostLayer<L>", plane nets "HostNet<L>", materials
// "Material<L>"; stack links TopLayer(1) <-> BottomLayer(32) only (1.Next = 32,
// 32.Prev = 1, every other link 0); layer pairs [[32,1,21,22],[1,32,23,24]];
// PairCountResult 0; every other field non-zero as for objects.
//
// ---- Checks ------------------------------------------------------------------------
// Every call is counted per name; with logging on (the default) it is also logged
// with its by-value arguments (bytes as their low 8 bits, strings as text) and its
// result (for PcbApi_GetObjectIdFromObjectHandle the low byte, which is what counts).
// Violations (human-readable strings) are listed for: a counted string whose
// length byte exceeds its field's capacity (write mode and by-value strings); an
// unknown handle; handle 0 except where the stand-in itself handed it on (see
// below); a mode the call does not take (0/1; QueryClass also 2); a layer or index
// out of range; a handle of the wrong kind; a null `var` address; an unknown object,
// object handle 0, or a container that is neither board nor component in
// AddObjectToContainer; an unknown kind in CreateObject. A call with a violation
// touches nothing and returns 1 (CreateObject: 0).
//
// Handle 0 is accepted, touching nothing and returning 0 (the member and pair-count
// calls 1), only where it was handed on:
//   - object handle 0, in calls that take the kind, after PcbApi_CreateObject of that
//     kind returned 0, until the next PcbApi_CreateObject. The texts that a component
//     creates before its first write (see below) do not end the component's own 0;
//   - container 0 in AddObjectToContainer after PcbApi_CreateObject(Component) returned
//     0 (its members), until the next component is created or an object is added to
//     a real container;
//   - board 0 in board calls and as a container, after the board lookup returned 0,
//     until a lookup finds a board.
//
// Order of calls on an object that PcbApi_CreateObject made (objects made with
// Tamsek_NewObject, and the texts that a new component brings, are the host's own and
// are not checked): a write (any exchange call in a mode other than Read 1) before any
// read is a violation, except for a text created between the creation of a component
// and the first write after it (its designator and comment texts are written without
// being read); AddObjectToContainer before the object was written is a violation;
// and so is adding an object to a container that already holds it.
//
// Progress: PcbApi_Percent_Update and PcbApi_Percent_Finish are violations before any
// PcbApi_Percent_Init and after PcbApi_Percent_Finish, until the next PcbApi_Percent_Init.
//
// ---- Control functions ---------------------------------------------------------------
// Tamsek_Reset              forget documents, objects, log, counts, violations, failures,
//                           settings (component texts off, logging on, no hook); handles
//                           start again at 0x1000.
// Tamsek_OpenBoard          open a board under a full file name (same name: same board);
//                           PcbApi_GetBoardHandleFromFullFileName matches it exactly.
// Tamsek_SetComponentTexts  new components get two new text objects as their texts.
// Tamsek_SetFailure         full entry name; that entry is still counted, logged and
//                           checked, then returns `result` and touches nothing (no
//                           progress change, no hook); PcbApi_CreateObject returns 0.
// Tamsek_SetFailureAt       the same for one call only: the nth call of that entry from
//                           now on (1 = the next one); a later setting replaces it.
// Tamsek_ClearFailures      every entry works again (both kinds of failure).
// Tamsek_NewObject          an object with defaults (valid kinds only, else 0); not
//                           logged, listed in "objects", counts for the id-byte parity.
// Tamsek_SetField           0 = set, -1 = unknown handle, path or unfit value (see below).
// Tamsek_GetStateJson / Tamsek_GetObjectJson / Tamsek_FreeString   see JSON below.
// Tamsek_ClearLog           clear log, counts and violations; objects, boards, progress,
//                           failures and settings stay.
// Tamsek_SetUpdateHook      called right after each PcbApi_Percent_Update with the
//                           updates of the current bar so far (null: none).
// Tamsek_SetLogging         on (default) / off; counts and violations are always kept.
// Tamsek_SetTiming          on / off (default; Tamsek_Reset turns it off): each entry call
//                           adds its wall-clock time to its entry, read from the processor's
//                           time-stamp counter (a few ns a read; its rate is measured against
//                           QueryPerformanceCounter over 20 ms when timing is first switched
//                           on); a call made from inside another (the update hook) counts for
//                           the outer one. Tamsek_ResetTiming clears the totals, not the switch.
// Tamsek_GetSecondsInside   seconds spent inside entry calls while timing was on.
// Tamsek_TimeEmptySpans     times `spans` spans that hold no call, the way an entry call is
//                           timed, and returns their seconds per span: the part of the
//                           timer's cost that falls inside the spans it times. Totals and the
//                           switch are left as they were.
// Tamsek_GetTimingJson      {"seconds": s, "entries": {name: {"calls": n, "seconds": s}}},
//                           entries timed at least once; free with Tamsek_FreeString.
//
// ---- JSON --------------------------------------------------------------------------
// Tamsek_GetStateJson:
//   {"progress": {"caption": s|null, "total": n|null, "updates": n, "finished": n},
//    "objects": [{"handle": h, "kind": "Track", "containers": [h, ...],
//                 "fields": {"Flags": n, ...}}, ...],        (creation order, no boards)
//    "calls": {"PcbApi_QueryBoard": n, ...},                  (names called at least once)
//    "violations": [s, ...],
//    "log": [{"name": s, "args": [...], "result": n}, ...]}   (only when withLog != 0)
// PcbApi_Percent_Init starts a new bar: caption and total set, updates and finished 0.
// Field values: integers as numbers (unsigned for B/W/H, signed for L), reals as
// numbers, strings with bytes 0..255 mapped to U+0000..U+00FF, blocks as lower-case
// hex strings. Arrays (per-layer tables, board per-layer fields) are JSON arrays
// indexed by the host's index from 0; entries outside the field's range are null.
// Objects also list "IdByte"; classes "Members" (array of strings); dimensions
// "References" (the first min(ReferenceCount, 200) entries as [a, b, c, d]).
// Both return a null pointer only when memory runs out.
// Tamsek_GetObjectJson(board) gives {"handle", "kind": "Board", "containers": [],
// "fields": {...}} with every board field above by its full name (arrays as above,
// "LayerPairs" as [[Layer1, Layer2, HostByte1, HostByte2], ...]).
//
// ---- Tamsek_SetField paths --------------------------------------------------------
// A field name as above ("X", "Text", "StackMode", "HostLong1", "Grids.Byte1", ...);
// an array element with its index in brackets ("ShapeOnLayer[5]", "LayerInfo[7]",
// "Layers[5].Name", "Layers[32].PrevLayer", "OutputOptions.PlotLayers[109]",
// "PrinterOptions.PlotterPens[2].Long1"); a whole array from a JSON array of its full
// length; "IdByte"; "Members" (JSON array of strings); "ReferenceCount";
// "References[3]" ([a, b, c, d], index 0..199); board "LayerPairs" (JSON array of
// [Layer1, Layer2, HostByte1, HostByte2]) and "PairCountResult" (result of
// PcbApi_QueryBoardLayerPairsCount). Values: numbers for integers and reals, strings
// no longer than the field's capacity (characters U+0000..U+00FF only), hex strings
// of at most the block's size for blocks (the rest zero-filled).
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

extern "C" {
typedef void(__cdecl* TamsekUpdateHook)(int updatesSoFar);
}

#ifdef TAMSEK_BUILDING_DLL
#define TAMSEK_CONTROL_API extern "C" __declspec(dllexport)
#else
#define TAMSEK_CONTROL_API extern "C" __declspec(dllimport)
#endif

// Declarations for the DLL itself; test programs use TamsekControl below.
#ifdef TAMSEK_BUILDING_DLL
TAMSEK_CONTROL_API void __cdecl Tamsek_Reset(void);
TAMSEK_CONTROL_API uint32_t __cdecl Tamsek_OpenBoard(const char* fullFileName);
TAMSEK_CONTROL_API void __cdecl Tamsek_SetComponentTexts(int on);
TAMSEK_CONTROL_API void __cdecl Tamsek_SetFailure(const char* entryName, int32_t result);
TAMSEK_CONTROL_API void __cdecl Tamsek_SetFailureAt(const char* entryName, int32_t nth, int32_t result);
TAMSEK_CONTROL_API void __cdecl Tamsek_ClearFailures(void);
TAMSEK_CONTROL_API uint32_t __cdecl Tamsek_NewObject(uint8_t kind);
TAMSEK_CONTROL_API int __cdecl Tamsek_SetField(uint32_t handle, const char* path,
                                               const char* jsonValue);
TAMSEK_CONTROL_API char* __cdecl Tamsek_GetStateJson(int withLog);
TAMSEK_CONTROL_API char* __cdecl Tamsek_GetObjectJson(uint32_t handle);
TAMSEK_CONTROL_API void __cdecl Tamsek_FreeString(char* s);
TAMSEK_CONTROL_API void __cdecl Tamsek_ClearLog(void);
TAMSEK_CONTROL_API void __cdecl Tamsek_SetUpdateHook(TamsekUpdateHook hook);
TAMSEK_CONTROL_API void __cdecl Tamsek_SetLogging(int on);
TAMSEK_CONTROL_API void __cdecl Tamsek_SetTiming(int on);
TAMSEK_CONTROL_API void __cdecl Tamsek_ResetTiming(void);
TAMSEK_CONTROL_API double __cdecl Tamsek_GetSecondsInside(void);
TAMSEK_CONTROL_API double __cdecl Tamsek_TimeEmptySpans(int spans);
TAMSEK_CONTROL_API char* __cdecl Tamsek_GetTimingJson(void);
#endif

#if defined(_WIN32) && !defined(TAMSEK_BUILDING_DLL)
#include <string>

// Loads Tamsek.dll into the process and binds the control functions by name.
// loaded() is false when the library or one of its functions is missing. The library
// stays loaded for the life of the process (the plug-in looks it up by module handle).
struct TamsekControl {
    void(__cdecl* Reset)(void) = nullptr;
    uint32_t(__cdecl* OpenBoard)(const char*) = nullptr;
    void(__cdecl* SetComponentTexts)(int) = nullptr;
    void(__cdecl* SetFailure)(const char*, int32_t) = nullptr;
    void(__cdecl* SetFailureAt)(const char*, int32_t, int32_t) = nullptr;
    void(__cdecl* ClearFailures)(void) = nullptr;
    uint32_t(__cdecl* NewObject)(uint8_t) = nullptr;
    int(__cdecl* SetField)(uint32_t, const char*, const char*) = nullptr;
    char*(__cdecl* GetStateJson)(int) = nullptr;
    char*(__cdecl* GetObjectJson)(uint32_t) = nullptr;
    void(__cdecl* FreeString)(char*) = nullptr;
    void(__cdecl* ClearLog)(void) = nullptr;
    void(__cdecl* SetUpdateHook)(TamsekUpdateHook) = nullptr;
    void(__cdecl* SetLogging)(int) = nullptr;
    // Timing, for benchmarks; not required by loaded().
    void(__cdecl* SetTiming)(int) = nullptr;
    void(__cdecl* ResetTiming)(void) = nullptr;
    double(__cdecl* GetSecondsInside)(void) = nullptr;
    double(__cdecl* TimeEmptySpans)(int) = nullptr;
    char*(__cdecl* GetTimingJson)(void) = nullptr;
    HMODULE module = nullptr;

    TamsekControl() {
        module = LoadLibraryA("Tamsek.dll");
        if (!module) return;
        bind(Reset, "Tamsek_Reset");
        bind(OpenBoard, "Tamsek_OpenBoard");
        bind(SetComponentTexts, "Tamsek_SetComponentTexts");
        bind(SetFailure, "Tamsek_SetFailure");
        bind(SetFailureAt, "Tamsek_SetFailureAt");
        bind(ClearFailures, "Tamsek_ClearFailures");
        bind(NewObject, "Tamsek_NewObject");
        bind(SetField, "Tamsek_SetField");
        bind(GetStateJson, "Tamsek_GetStateJson");
        bind(GetObjectJson, "Tamsek_GetObjectJson");
        bind(FreeString, "Tamsek_FreeString");
        bind(ClearLog, "Tamsek_ClearLog");
        bind(SetUpdateHook, "Tamsek_SetUpdateHook");
        bind(SetLogging, "Tamsek_SetLogging");
        bind(SetTiming, "Tamsek_SetTiming");
        bind(ResetTiming, "Tamsek_ResetTiming");
        bind(GetSecondsInside, "Tamsek_GetSecondsInside");
        bind(TimeEmptySpans, "Tamsek_TimeEmptySpans");
        bind(GetTimingJson, "Tamsek_GetTimingJson");
    }

    bool loaded() const {
        return module && Reset && OpenBoard && SetComponentTexts && SetFailure && SetFailureAt &&
               ClearFailures && NewObject && SetField && GetStateJson && GetObjectJson &&
               FreeString && ClearLog && SetUpdateHook && SetLogging;
    }

    // An entry point of the library by name (e.g. "PcbApi_QueryTrack"), or null.
    template <typename Fn>
    Fn entry(const char* name) const {
        return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                      : nullptr;
    }

    // The state document as a string (withLog: include the call log).
    std::string stateJson(bool withLog = false) const { return take(GetStateJson(withLog ? 1 : 0)); }
    std::string objectJson(uint32_t handle) const { return take(GetObjectJson(handle)); }
    std::string timingJson() const { return GetTimingJson ? take(GetTimingJson()) : std::string(); }

private:
    template <typename Fn>
    void bind(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    std::string take(char* s) const {
        std::string r = s ? s : "";
        if (s) FreeString(s);
        return r;
    }
};
#endif
