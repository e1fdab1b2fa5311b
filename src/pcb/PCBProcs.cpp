// Binding of Tamsek.dll by name and the wrappers of the entry points we call.
#include "pcb/PCBProcs.h"

#include <windows.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "pcb/Pcbclass.h"

namespace PCBProcs {

// Holds the module handle that ResolvePcbApiEntry searches. It stays null until BindPcbApi finds
// the library, and null is a valid state: each entry then resolves to null and the wrappers return
// their defaults. The handle comes from GetModuleHandleA, which adds no reference, so nothing here
// has to release it.
void* PcbApiModule = nullptr;

namespace {

// Index of each library function in Entries and EntryNames. The enumerators are generated from the
// same list file as the name strings, so a function has the same position in both arrays. Being a
// scoped enum, it can use the same identifiers as the wrapper functions below without a clash.
enum class Entry : std::size_t {
#define PCBAPI_ENTRY(Id, Name) Id,
#include "pcb/PcbApiNames.inc"
#undef PCBAPI_ENTRY
    // Must stay last: its value is the number of enumerators before it, which sizes Entries and is
    // checked against the name list.
    Count
};

constexpr const char* EntryNames[] = {
#define PCBAPI_ENTRY(Id, Name) Name,
#include "pcb/PcbApiNames.inc"
#undef PCBAPI_ENTRY
};
// Both lists expand from one file, and this check stops the build if one of them ever gains or
// loses an item on its own. A shift by one would make a wrapper call a different function with the
// wrong arguments.
static_assert(std::size(EntryNames) == static_cast<std::size_t>(Entry::Count));
// Pins the length of the list, so adding or removing a name in the list file also needs a
// deliberate change here.
static_assert(static_cast<std::size_t>(Entry::Count) == 238);

// Resolved addresses, one slot per enumerator. They start as null, so a wrapper called before
// BindPcbApi returns its default instead of jumping to an arbitrary address.
void* Entries[static_cast<std::size_t>(Entry::Count)] = {};

// Calls the entry with the standard Windows convention, or gives Default
// without a call when the entry is missing (no reference field is touched).
template <Entry E, auto Default, typename R = std::int32_t, typename... A>
R Call(A... Args) {
    // The address is read on each call, so a later rebinding takes effect at once for all
    // wrappers.
    void* Pointer = Entries[static_cast<std::size_t>(E)];
    // Chosen at compile time, because a void entry has no result to convert and its Default is
    // ignored.
    if constexpr (std::is_void_v<R>) {
        // The function type is built from the deduced argument types, so what a wrapper passes is
        // exactly what the library receives. With stdcall on 32-bit Windows the callee removes the
        // arguments from the stack; a wrong count or size would therefore leave the stack pointer
        // off after the call, and the compiler cannot detect it.
        if (Pointer) reinterpret_cast<void(__stdcall*)(A...)>(Pointer)(Args...);
    } else {
        // Default is either 0 or 1 in the wrappers below, so a caller cannot assume that a missing
        // entry always reads as 0.
        if (!Pointer) return static_cast<R>(Default);
        return reinterpret_cast<R(__stdcall*)(A...)>(Pointer)(Args...);
    }
}

// A string passed by value: the library gets a copy of our own, never the caller's field.
struct ByValue {
    // Builds the length-prefixed form: a count byte, then the characters. The text "AB" becomes 2,
    // 'A', 'B'. One byte holds the count, so the length must not exceed 255, which also keeps the
    // copy inside the 256 bytes.
    explicit ByValue(const String255& S) {
        std::size_t N = S.size();
        Bytes[0] = static_cast<std::uint8_t>(N);
        if (N) std::memcpy(Bytes + 1, S.Chars, N);
    }
    // The initializer runs before the constructor body, so bytes after the text are zero and not
    // leftover stack contents. The buffer lives in the wrapper's frame and its address is good
    // only for the duration of that one call.
    std::uint8_t Bytes[256] = {};
};

}  // namespace

// Sets Pointer in every case: null without a module, otherwise the result of GetProcAddress, which
// is null for a name the library does not export. A library lacking some of the functions thus
// still binds, and just those wrappers fall back to their defaults.
void ResolvePcbApiEntry(void*& Pointer, const char* Name) {
    if (!PcbApiModule) {
        Pointer = nullptr;
        return;
    }
    Pointer = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(PcbApiModule), Name));
}

// Fills the whole table in one pass. GetModuleHandleA finds only a module already loaded in the
// process and never loads one, so this has to run after the host has the library in memory. The
// stored addresses remain usable only as long as it stays loaded. Running it again overwrites
// every slot, with null if the module is gone.
void BindPcbApi() {
    PcbApiModule = GetModuleHandleA("Tamsek.dll");
    for (std::size_t I = 0; I < std::size(EntryNames); ++I) ResolvePcbApiEntry(Entries[I], EntryNames[I]);
}

// Creates the two spare objects and binds the library. It has to run before wrappers are expected
// to reach the host. Deleting first makes a repeated call replace the spares rather than leak
// them; on a null pointer the delete does nothing.
void InitializePCBProcs() {
    delete SpareTrack;
    delete SpareComponent;
    // Both spares are built with handle 0, the value that CommitText and CommitComponent treat as
    // no host object.
    SpareTrack = new TPcbTrack(0);
    SpareComponent = new TPcbComponent(0);
    PcbApiModule = nullptr;
    BindPcbApi();
}

// Deletes the spares and nulls the pointers, so a second call is harmless and InitializePCBProcs
// can run again later. The module handle and the entry table are left as they are, so the wrappers
// keep working after this.
void FinalizePCBProcs() {
    delete SpareTrack;
    SpareTrack = nullptr;
    delete SpareComponent;
    SpareComponent = nullptr;
}

// Shorthand for the wrappers only. It must come after the Call template, whose own parameter is
// named E and would be rewritten by the macro, and it is removed again before the conversions.
#define E Entry

std::uint8_t GetObjectIdFromObjectHandle(PcbHandle Handle) {
    // The entry is called as returning 32 bits and only the low byte is kept, so 0x0104 would give
    // 4. A missing entry gives 0.
    return static_cast<std::uint8_t>(Call<E::GetObjectIdFromObjectHandle, 0>(Handle) & 0xFF);
}
// The return type is named explicitly so that the handle is not passed through the default 32-bit
// integer type. A missing entry gives handle 0, which callers have to test before using the
// object.
PcbHandle CreateObject(std::uint8_t Kind) { return Call<E::CreateObject, 0, PcbHandle>(Kind); }

// The text goes through ByValue because the parameter is const and the library receives a writable
// address. With the entry missing, the call does nothing.
void Percent_Init(const String255& Text, std::int32_t Total) {
    ByValue Copy(Text);
    Call<E::Percent_Init, 0, void>(Copy.Bytes, Total);
}
// The record readers in LoadTexts call this once before each line they read: three times for a
// free text and four for a component. It reports nothing back, so a missing entry costs only the
// progress display.
void Percent_Update() { Call<E::Percent_Update, 0, void>(); }
void Percent_Finish() { Call<E::Percent_Finish, 0, void>(); }

// Returns 0 if the entry is missing, so a caller has to check the handle before passing it to the
// board queries below.
PcbHandle GetBoardHandleFromFullFileName(const String255& FileName) {
    ByValue Copy(FileName);
    return Call<E::GetBoardHandleFromFullFileName, 0, PcbHandle>(Copy.Bytes);
}

// This is the pattern of most wrappers below: Mode goes first and selects the direction, the
// handle picks the object, and each field goes by address so one call can serve both reading and
// writing. If the entry is missing the result is 0 and the fields keep their earlier values, so
// callers should set them beforehand or test the result.
std::int32_t QueryBoard(SyncMode Mode, PcbHandle Board, std::int32_t& HostLong1, String255& HostString1,
                        std::uint8_t& HostByte1, std::int32_t& HostLong2, std::int32_t& HostLong3,
                        std::int32_t& HostLong4, std::int32_t& HostLong5, std::uint8_t& HostByte2,
                        std::uint8_t& HostByte3, std::int32_t& HostLong6) {
    return Call<E::QueryBoard, 0>(Mode, Board, &HostLong1, &HostString1, &HostByte1, &HostLong2, &HostLong3,
                                  &HostLong4, &HostLong5, &HostByte2, &HostByte3, &HostLong6);
}

// The void pointers are handed on unchanged. Neither their size nor their format is checked here,
// so the caller must supply storage that matches what the library expects for each one.
std::int32_t QueryBoardGridsEx(SyncMode Mode, PcbHandle Board, std::uint8_t& Byte1, std::uint8_t& Byte2,
                               std::uint8_t& Byte3, std::uint8_t& Byte4, void* Real1, void* RealPair1,
                               void* Real2, void* Real3, std::int32_t& Long1, std::uint8_t& Byte5,
                               void* Real4, void* RealPair2, void* Real5, void* Real6) {
    return Call<E::QueryBoardGridsEx, 0>(Mode, Board, &Byte1, &Byte2, &Byte3, &Byte4, Real1, RealPair1, Real2,
                                         Real3, &Long1, &Byte5, Real4, RealPair2, Real5, Real6);
}

// Gives 1, not 0, when the entry is missing, and Count is then left alone. Count therefore needs a
// starting value, since the result by itself does not show that it was filled.
std::int32_t QueryBoardLayerPairsCount(PcbHandle Board, std::int32_t& Count) {
    return Call<E::QueryBoardLayerPairsCount, 1>(Board, &Count);
}

// Index is passed on without a range check; the limit has to come from QueryBoardLayerPairsCount.
std::int32_t QueryBoardLayerPairAt(SyncMode Mode, PcbHandle Board, std::int32_t Index, std::uint8_t& Layer1,
                                   std::uint8_t& Layer2, std::uint8_t& HostByte1, std::uint8_t& HostByte2) {
    return Call<E::QueryBoardLayerPairAt, 0>(Mode, Board, Index, &Layer1, &Layer2, &HostByte1, &HostByte2);
}

std::int32_t QueryBoardEngineeringChangeOrderOptions(SyncMode Mode, PcbHandle Board, std::uint8_t& Byte1,
                                                     String255& String1) {
    return Call<E::QueryBoardEngineeringChangeOrderOptions, 0>(Mode, Board, &Byte1, &String1);
}

// Twenty-two of the addresses have the same type, so swapping two of them compiles without a
// warning and silently exchanges two options. Keep the order of the call identical to the
// parameter list.
std::int32_t QueryBoardOutputOptions(SyncMode Mode, PcbHandle Board, std::int32_t& Long1, std::int32_t& Long2,
                                     std::uint8_t& Byte1, std::uint8_t& Byte2, std::uint8_t& Byte3,
                                     std::uint8_t& Byte4, std::uint8_t& Byte5, std::uint8_t& Byte6,
                                     std::uint8_t& Byte7, std::uint8_t& Byte8, std::uint8_t& Byte9,
                                     std::uint8_t& Byte10, std::uint8_t& Byte11, std::uint8_t& Byte12,
                                     std::uint8_t& Byte13, std::uint8_t& Byte14, std::uint8_t& Byte15,
                                     std::uint8_t& Byte16, std::uint8_t& Byte17, std::uint8_t& Byte18,
                                     std::uint8_t& Byte19, std::uint8_t& Byte20, std::uint8_t& Byte21,
                                     std::uint8_t& Byte22) {
    return Call<E::QueryBoardOutputOptions, 0>(Mode, Board, &Long1, &Long2, &Byte1, &Byte2, &Byte3, &Byte4, &Byte5,
                                               &Byte6, &Byte7, &Byte8, &Byte9, &Byte10, &Byte11, &Byte12, &Byte13,
                                               &Byte14, &Byte15, &Byte16, &Byte17, &Byte18, &Byte19, &Byte20,
                                               &Byte21, &Byte22);
}

// Works on one layer per call: Layer is a plain value that selects the item, and only PlotLayer
// can be changed by the library.
std::int32_t QueryBoardOutputOptionsPlotLayers(SyncMode Mode, PcbHandle Board, std::uint8_t Layer,
                                               std::uint8_t& PlotLayer) {
    return Call<E::QueryBoardOutputOptionsPlotLayers, 0>(Mode, Board, Layer, &PlotLayer);
}

std::int32_t QueryBoardOutputOptionsFlipLayers(SyncMode Mode, PcbHandle Board, std::uint8_t Layer,
                                               std::uint8_t& FlipLayer) {
    return Call<E::QueryBoardOutputOptionsFlipLayers, 0>(Mode, Board, Layer, &FlipLayer);
}

// The strings are the caller's own fields and not ByValue copies, because the library must be able
// to fill them. Each has to be a full String255, with room for the count byte and 255 characters.
std::int32_t QueryBoardAdvancedPlacerOptions(SyncMode Mode, PcbHandle Board, String255& String1,
                                             String255& String2, std::uint8_t& Byte1, std::uint8_t& Byte2,
                                             std::uint8_t& Byte3, std::uint8_t& Byte4) {
    return Call<E::QueryBoardAdvancedPlacerOptions, 0>(Mode, Board, &String1, &String2, &Byte1, &Byte2, &Byte3,
                                                       &Byte4);
}

// The fields are not grouped by type: String1 stands between Long5 and Long6, and Byte8 and Byte9
// come before Long7. The order belongs to the library's interface and cannot be tidied up here.
std::int32_t QueryBoardGerberOptions(SyncMode Mode, PcbHandle Board, std::uint8_t& Byte1, std::uint8_t& Byte2,
                                     std::uint8_t& Byte3, std::uint8_t& Byte4, std::uint8_t& Byte5,
                                     std::uint8_t& Byte6, std::uint8_t& Byte7, std::int32_t& Long1,
                                     std::int32_t& Long2, std::int32_t& Long3, std::int32_t& Long4,
                                     std::int32_t& Long5, String255& String1, std::int32_t& Long6,
                                     std::uint8_t& Byte8, std::uint8_t& Byte9, std::int32_t& Long7,
                                     std::int32_t& Long8) {
    return Call<E::QueryBoardGerberOptions, 0>(Mode, Board, &Byte1, &Byte2, &Byte3, &Byte4, &Byte5, &Byte6, &Byte7,
                                               &Long1, &Long2, &Long3, &Long4, &Long5, &String1, &Long6, &Byte8,
                                               &Byte9, &Long7, &Long8);
}

// Mixes typed references with untyped pointers. Real1 to Real6 and Block1 reach the library as
// given, so their storage must be prepared by the caller.
std::int32_t QueryBoardPrinterOptions(SyncMode Mode, PcbHandle Board, String255& String1, String255& String2,
                                      String255& String3, std::uint8_t& Byte1, std::uint8_t& Byte2,
                                      std::uint8_t& Byte3, std::uint8_t& Byte4, std::uint8_t& Byte5,
                                      std::uint8_t& Byte6, std::int32_t& Long1, void* Real1, void* Real2,
                                      void* Real3, void* Block1, std::uint8_t& Byte7, std::uint8_t& Byte8,
                                      void* Real4, void* Real5, void* Real6, std::int32_t& Long2,
                                      std::int32_t& Long3, std::uint8_t& Byte9, std::uint8_t& Byte10,
                                      std::uint8_t& Byte11, std::uint8_t& Byte12, std::uint8_t& Byte13) {
    return Call<E::QueryBoardPrinterOptions, 0>(Mode, Board, &String1, &String2, &String3, &Byte1, &Byte2, &Byte3,
                                                &Byte4, &Byte5, &Byte6, &Long1, Real1, Real2, Real3, Block1, &Byte7,
                                                &Byte8, Real4, Real5, Real6, &Long2, &Long3, &Byte9, &Byte10,
                                                &Byte11, &Byte12, &Byte13);
}

// Pen selects one pen and is not range checked here; the two longs are the values exchanged for
// it.
std::int32_t QueryBoardPrinterOptionsPlotterPen(SyncMode Mode, PcbHandle Board, std::int32_t Pen,
                                                std::int32_t& Long1, std::int32_t& Long2) {
    return Call<E::QueryBoardPrinterOptionsPlotterPen, 0>(Mode, Board, Pen, &Long1, &Long2);
}

std::int32_t QueryBoardPrinterOptionsCompositeLayer(SyncMode Mode, PcbHandle Board, std::uint8_t Layer,
                                                    std::int32_t& CompositeLong1, std::int32_t& CompositeLong2,
                                                    std::uint8_t& CompositeByte1, std::int32_t& CompositeLong3) {
    return Call<E::QueryBoardPrinterOptionsCompositeLayer, 0>(Mode, Board, Layer, &CompositeLong1, &CompositeLong2,
                                                              &CompositeByte1, &CompositeLong3);
}

// The ten strings are split around the numeric fields: four come before HostByte9 and six after
// HostLong9. All of them are passed by address, so all need full-size storage.
std::int32_t QueryRule(SyncMode Mode, PcbHandle Handle, std::uint8_t& HostByte2, std::uint8_t& HostByte3,
                       std::uint8_t& HostByte4, std::uint8_t& HostByte5, std::uint8_t& HostByte6,
                       std::uint8_t& HostByte7, std::uint8_t& HostByte8, String255& HostString1,
                       String255& HostString2, String255& HostString3, String255& HostString4,
                       std::uint8_t& HostByte9, std::uint8_t& HostByte10, std::int32_t& HostLong6,
                       std::int32_t& HostLong7, std::int32_t& HostLong8, std::int32_t& HostLong9,
                       String255& HostString5, String255& HostString6, String255& HostString7,
                       String255& HostString8, String255& HostString9, String255& HostString10) {
    return Call<E::QueryRule, 0>(Mode, Handle, &HostByte2, &HostByte3, &HostByte4, &HostByte5, &HostByte6,
                                 &HostByte7, &HostByte8, &HostString1, &HostString2, &HostString3, &HostString4,
                                 &HostByte9, &HostByte10, &HostLong6, &HostLong7, &HostLong8, &HostLong9,
                                 &HostString5, &HostString6, &HostString7, &HostString8, &HostString9,
                                 &HostString10);
}

// Layer comes before Board here, while QueryBoardLayerInfo and the output option queries take
// Board first. Exchanging the two integers may still compile, so check the order when copying a
// call.
std::int32_t QueryLayer(SyncMode Mode, std::uint8_t Layer, PcbHandle Board, String255& Name,
                        std::int32_t& CopperThickness, std::uint8_t& HostByte1, std::uint8_t& HostByte2,
                        std::uint8_t& PrevLayer, std::uint8_t& NextLayer, std::uint8_t& HostByte3) {
    return Call<E::QueryLayer, 0>(Mode, Layer, Board, &Name, &CopperThickness, &HostByte1, &HostByte2, &PrevLayer,
                                  &NextLayer, &HostByte3);
}

// Matches QueryLayer up to NextLayer but ends with a string instead of a byte. The two entries are
// not interchangeable: a string written to the address of a single byte would overrun it.
std::int32_t QueryInternalPlane(SyncMode Mode, std::uint8_t Layer, PcbHandle Board, String255& Name,
                                std::int32_t& CopperThickness, std::uint8_t& HostByte1, std::uint8_t& HostByte2,
                                std::uint8_t& PrevLayer, std::uint8_t& NextLayer, String255& NetName) {
    return Call<E::QueryInternalPlane, 0>(Mode, Layer, Board, &Name, &CopperThickness, &HostByte1, &HostByte2,
                                          &PrevLayer, &NextLayer, &NetName);
}

std::int32_t QueryLayerDielectric(SyncMode Mode, std::uint8_t Layer, PcbHandle Board, String255& Material,
                                  std::uint8_t& HostByte1, double& Constant, std::int32_t& Height) {
    return Call<E::QueryLayerDielectric, 0>(Mode, Layer, Board, &Material, &HostByte1, &Constant, &Height);
}

// Covers two dielectrics in one call, as two runs of the same four fields: material, byte,
// constant and height. Keep each run together so that values of the first do not land in the
// second.
std::int32_t QueryBoardExternalDielectrics(SyncMode Mode, PcbHandle Board, String255& Material1,
                                           std::uint8_t& HostByte1_1, double& Constant1, std::int32_t& Height1,
                                           String255& Material2, std::uint8_t& HostByte1_2, double& Constant2,
                                           std::int32_t& Height2) {
    return Call<E::QueryBoardExternalDielectrics, 0>(Mode, Board, &Material1, &HostByte1_1, &Constant1, &Height1,
                                                     &Material2, &HostByte1_2, &Constant2, &Height2);
}

std::int32_t QueryBoardLayerInfo(SyncMode Mode, PcbHandle Board, std::uint8_t Layer, std::uint8_t& Byte1,
                                 std::uint8_t& Byte2, std::int32_t& LayerInfo) {
    return Call<E::QueryBoardLayerInfo, 0>(Mode, Board, Layer, &Byte1, &Byte2, &LayerInfo);
}

// The fields shared by several primitive kinds. HostLong2 comes before HostByte1 here, whereas the
// fill, arc, text, via, track and pad queries have HostByte1 between the two longs.
std::int32_t QueryPrimitive(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                            PcbLayer& Layer, std::int32_t& HostLong1, std::int32_t& HostLong2,
                            std::uint8_t& HostByte1) {
    return Call<E::QueryPrimitive, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostLong2, &HostByte1);
}

// Coordinates are exchanged as they stand, with no scaling in this wrapper or in the other object
// queries. Callers convert to host units first.
std::int32_t QueryFill(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                       PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                       Coord& X, Coord& Y, Coord& X2, Coord& Y2, std::int32_t& HostLong3, double& Rotation) {
    return Call<E::QueryFill, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostLong2, &X,
                                 &Y, &X2, &Y2, &HostLong3, &Rotation);
}

std::int32_t QueryArc(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                      PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                      Coord& X, Coord& Y, Coord& Radius, double& StartAngle, double& EndAngle, Coord& LineWidth,
                      std::int32_t& HostLong3) {
    return Call<E::QueryArc, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostLong2, &X,
                                &Y, &Radius, &StartAngle, &EndAngle, &LineWidth, &HostLong3);
}

// Height, Width, X and Y must already be in host units, Rotation in degrees and Layer in host
// numbering. CommitText does these conversions before its Sync, because until then Rotation still
// holds the flag word. Text goes by address as a 254-character counted string, not a String255.
std::int32_t QueryText(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                       PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                       Coord& X, Coord& Y, Coord& Height, std::int32_t& HostLong6, double& Rotation,
                       std::uint8_t& Mirrored, CountedString<254>& Text, Coord& Width, std::int32_t& HostLong4,
                       std::int32_t& HostLong5) {
    return Call<E::QueryText, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostLong2, &X,
                                 &Y, &Height, &HostLong6, &Rotation, &Mirrored, &Text, &Width, &HostLong4,
                                 &HostLong5);
}

std::int32_t QueryVia(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                      PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                      Coord& X, Coord& Y, Coord& Size, Coord& HoleSize, PcbLayer& StartLayer, PcbLayer& EndLayer) {
    return Call<E::QueryVia, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostLong2, &X,
                                &Y, &Size, &HoleSize, &StartLayer, &EndLayer);
}

std::int32_t QueryTrack(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                        PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                        Coord& X, Coord& Y, Coord& X2, Coord& Y2, Coord& Width, std::int32_t& HostLong3,
                        std::int32_t& HostLong4, std::int32_t& HostLong5) {
    return Call<E::QueryTrack, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostLong2, &X,
                                  &Y, &X2, &Y2, &Width, &HostLong3, &HostLong4, &HostLong5);
}

// Sizes come as X and Y pairs for top, middle and bottom, but the three shapes follow later as a
// group after HoleSize. Name is a counted string of only 20 characters, so a String255 cannot take
// its place.
std::int32_t QueryPad(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                      PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                      Coord& X, Coord& Y, Coord& TopXSize, Coord& TopYSize, Coord& MidXSize, Coord& MidYSize,
                      Coord& BotXSize, Coord& BotYSize, Coord& HoleSize, std::uint8_t& TopShape,
                      std::uint8_t& MidShape, std::uint8_t& BotShape, CountedString<20>& Name,
                      std::uint8_t& HostByte2, std::uint8_t& HostByte3, double& Rotation) {
    return Call<E::QueryPad, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostLong2, &X,
                                &Y, &TopXSize, &TopYSize, &MidXSize, &MidYSize, &BotXSize, &BotYSize, &HoleSize,
                                &TopShape, &MidShape, &BotShape, &Name, &HostByte2, &HostByte3, &Rotation);
}

// Has no Mode: the value comes back through Shape. SetPadShapeOnLayer is the opposite direction
// and takes the shape by value.
std::int32_t QueryPadOrViaShapeOnLayer(PcbHandle Handle, PcbLayer Layer, std::uint8_t& Shape) {
    return Call<E::QueryPadOrViaShapeOnLayer, 0>(Handle, Layer, &Shape);
}

std::int32_t QueryPadOrViaSizeOnLayer(PcbHandle Handle, PcbLayer Layer, Coord& XSize, Coord& YSize) {
    return Call<E::QueryPadOrViaSizeOnLayer, 0>(Handle, Layer, &XSize, &YSize);
}

std::int32_t SetPadShapeOnLayer(PcbHandle Handle, PcbLayer Layer, std::uint8_t Shape) {
    return Call<E::SetPadShapeOnLayer, 0>(Handle, Layer, Shape);
}

std::int32_t SetPadSizeOnLayer(PcbHandle Handle, PcbLayer Layer, Coord XSize, Coord YSize) {
    return Call<E::SetPadSizeOnLayer, 0>(Handle, Layer, XSize, YSize);
}

std::int32_t QueryPadStackMode(SyncMode Mode, PcbHandle Handle, std::uint8_t& StackMode) {
    return Call<E::QueryPadStackMode, 0>(Mode, Handle, &StackMode);
}

// Here Layer follows X and Y, and HostByte1 precedes them, unlike in the primitive queries above.
// In QueryDimension two longs also come before Layer.
std::int32_t QueryCoordinate(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                             std::uint8_t& HostByte1, Coord& X, Coord& Y, PcbLayer& Layer, std::int32_t& HostLong6,
                             std::int32_t& HostLong7, std::int32_t& HostLong8, std::int32_t& HostLong9,
                             std::int32_t& HostLong10, std::int32_t& HostLong11) {
    return Call<E::QueryCoordinate, 0>(Mode, Handle, &Flags, &HostWord1, &HostByte1, &X, &Y, &Layer, &HostLong6,
                                       &HostLong7, &HostLong8, &HostLong9, &HostLong10, &HostLong11);
}

std::int32_t QueryDimension(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                            std::uint8_t& HostByte1, Coord& X, Coord& Y, std::int32_t& HostLong6,
                            std::int32_t& HostLong7, PcbLayer& Layer, std::int32_t& HostLong8,
                            std::int32_t& HostLong9, std::int32_t& HostLong10, std::int32_t& HostLong11,
                            std::int32_t& HostLong12, std::uint8_t& HostByte2) {
    return Call<E::QueryDimension, 0>(Mode, Handle, &Flags, &HostWord1, &HostByte1, &X, &Y, &HostLong6, &HostLong7,
                                      &Layer, &HostLong8, &HostLong9, &HostLong10, &HostLong11, &HostLong12,
                                      &HostByte2);
}

// Takes the same kind of handle as QueryDimension and carries on its field numbering, from
// HostByte3 and HostLong13, so a full exchange of a dimension needs both calls. HostReal1 is an
// untyped pointer passed on unchanged.
std::int32_t QueryExtDimension(SyncMode Mode, PcbHandle Handle, std::uint8_t& HostByte3, std::int32_t& HostLong13,
                               std::int32_t& HostLong14, std::int32_t& HostLong15, std::uint8_t& HostByte4,
                               std::int32_t& HostLong16, String255& HostString1, std::uint8_t& HostByte5,
                               std::int32_t& HostLong17, String255& HostString2, String255& HostString3,
                               void* HostReal1, std::int32_t& HostLong18, std::int32_t& HostLong19,
                               std::int32_t& HostLong20, std::uint8_t& HostByte6, std::int32_t& HostLong21,
                               std::int32_t& HostLong22, std::int32_t& HostLong23) {
    return Call<E::QueryExtDimension, 0>(Mode, Handle, &HostByte3, &HostLong13, &HostLong14, &HostLong15,
                                         &HostByte4, &HostLong16, &HostString1, &HostByte5, &HostLong17,
                                         &HostString2, &HostString3, HostReal1, &HostLong18, &HostLong19,
                                         &HostLong20, &HostByte6, &HostLong21, &HostLong22, &HostLong23);
}

std::int32_t References_Count(PcbHandle Handle, std::int32_t& Count) {
    return Call<E::References_Count, 0>(Handle, &Count);
}

// Exchanges one item of four longs per call. Index goes to the library unchecked, so bound it with
// the count from References_Count.
std::int32_t References_At(SyncMode Mode, PcbHandle Handle, std::int32_t Index, std::int32_t& Long1,
                           std::int32_t& Long2, std::int32_t& Long3, std::int32_t& Long4) {
    return Call<E::References_At, 0>(Mode, Handle, Index, &Long1, &Long2, &Long3, &Long4);
}

// HostBlock is passed on as a bare address; its size is not known here and is the caller's
// responsibility.
std::int32_t QueryPolygon(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                          PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1,
                          std::uint8_t& HostByte2, std::uint8_t& HostByte3, std::uint8_t& HostByte4,
                          std::int32_t& HostLong6, std::int32_t& HostLong7, std::uint8_t& HostByte5,
                          std::uint8_t& HostByte6, std::int32_t& HostLong8, std::uint8_t& HostByte7,
                          std::int32_t& HostLong9, void* HostBlock) {
    return Call<E::QueryPolygon, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostLong1, &HostByte1, &HostByte2,
                                    &HostByte3, &HostByte4, &HostLong6, &HostLong7, &HostByte5, &HostByte6,
                                    &HostLong8, &HostByte7, &HostLong9, HostBlock);
}

// The handles of the name and comment texts travel by address like ordinary fields. ReadComponent
// creates a text for either handle that is still 0 before it commits the component, so both are
// set by the time they are written.
std::int32_t QueryComponent(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                            PcbLayer& Layer, std::uint8_t& HostByte1, PcbHandle& NameTextHandle,
                            PcbHandle& CommentTextHandle, CountedString<250>& Pattern, std::uint8_t& HostByte2,
                            std::uint8_t& HostByte3, Coord& X, Coord& Y, std::int32_t& HostLong6,
                            double& Rotation, std::uint8_t& HostByte4) {
    return Call<E::QueryComponent, 0>(Mode, Handle, &Flags, &HostWord1, &Layer, &HostByte1, &NameTextHandle,
                                      &CommentTextHandle, &Pattern, &HostByte2, &HostByte3, &X, &Y, &HostLong6,
                                      &Rotation, &HostByte4);
}

// Continues the numbering of QueryComponent, from HostLong7 and HostByte5. Each further component
// query below is a separate entry, so one can be missing while the others work.
std::int32_t QueryComponentEx(SyncMode Mode, PcbHandle Handle, std::int32_t& HostLong7, std::uint8_t& HostByte5,
                              std::uint8_t& HostByte6, std::uint8_t& HostByte7) {
    return Call<E::QueryComponentEx, 0>(Mode, Handle, &HostLong7, &HostByte5, &HostByte6, &HostByte7);
}

std::int32_t QueryComponentSourceLinks(SyncMode Mode, PcbHandle Handle, String255& SourceLink1,
                                       String255& SourceLink2, String255& SourceLink3, String255& SourceLink4,
                                       String255& SourceLink5, String255& SourceLink6, String255& SourceLink7) {
    return Call<E::QueryComponentSourceLinks, 0>(Mode, Handle, &SourceLink1, &SourceLink2, &SourceLink3,
                                                 &SourceLink4, &SourceLink5, &SourceLink6, &SourceLink7);
}

std::int32_t QueryComponentChannelOffset(SyncMode Mode, PcbHandle Handle, std::int32_t& ChannelOffset) {
    return Call<E::QueryComponentChannelOffset, 0>(Mode, Handle, &ChannelOffset);
}

std::int32_t QueryComponentKind(SyncMode Mode, PcbHandle Handle, std::uint8_t& ComponentKind) {
    return Call<E::QueryComponentKind, 0>(Mode, Handle, &ComponentKind);
}

std::int32_t QueryFromTo(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, Coord& X, Coord& Y,
                         std::uint8_t& HostByte2, Coord& X2, Coord& Y2, std::uint8_t& HostByte3,
                         std::int32_t& HostLong1) {
    return Call<E::QueryFromTo, 0>(Mode, Handle, &HostWord1, &X, &Y, &HostByte2, &X2, &Y2, &HostByte3, &HostLong1);
}

// Returns 1 if the entry is missing, while QueryFromTo returns 0, so the two results cannot be
// tested in the same way.
std::int32_t QueryManualFromTo(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, String255& HostString1,
                               String255& HostString2, String255& HostString3, std::int32_t& HostLong6) {
    return Call<E::QueryManualFromTo, 1>(Mode, Handle, &HostWord1, &HostString1, &HostString2, &HostString3,
                                         &HostLong6);
}

std::int32_t QueryNet(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, String255& Name,
                      std::uint8_t& HostByte2, std::uint8_t& HostByte3) {
    return Call<E::QueryNet, 0>(Mode, Handle, &HostWord1, &Name, &HostByte2, &HostByte3);
}

std::int32_t QueryClass(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, std::uint8_t& HostByte2,
                        std::uint8_t& HostByte3, String255& Name) {
    return Call<E::QueryClass, 0>(Mode, Handle, &HostWord1, &HostByte2, &HostByte3, &Name);
}

// MemberName is const, so the library gets a ByValue copy. A missing entry gives 1 although no
// member was added.
std::int32_t AddMemberToClass(PcbHandle Handle, const String255& MemberName) {
    ByValue Copy(MemberName);
    return Call<E::AddMemberToClass, 1>(Handle, Copy.Bytes);
}

// The reverse of AddMemberToClass: the caller's own string is passed so that it can be filled. A
// missing entry gives 1 and leaves MemberName as it was, so a loop over the members must not
// depend on a zero result alone to end.
std::int32_t GetMemberFromClassAt(PcbHandle Handle, std::int32_t Index, String255& MemberName) {
    return Call<E::GetMemberFromClassAt, 1>(Handle, Index, &MemberName);
}

std::int32_t RemoveAllMembersFromClass(PcbHandle Handle) { return Call<E::RemoveAllMembersFromClass, 1>(Handle); }

// Both handles are passed on untested, and a missing entry gives 0.
std::int32_t AddObjectToContainer(PcbHandle Container, PcbHandle Object) {
    return Call<E::AddObjectToContainer, 0>(Container, Object);
}

std::int32_t QueryObjectBoundingRectangle(PcbHandle Handle, Coord& X1, Coord& Y1, Coord& X2, Coord& Y2) {
    return Call<E::QueryObjectBoundingRectangle, 0>(Handle, &X1, &Y1, &X2, &Y2);
}

std::int32_t QueryObjectImport_FromUser(PcbHandle Handle) { return Call<E::QueryObjectImport_FromUser, 0>(Handle); }

std::int32_t QueryObjectGraphicallyInvalidate(PcbHandle Handle) {
    return Call<E::QueryObjectGraphicallyInvalidate, 0>(Handle);
}

// Takes a Mode like the queries but returns nothing, so a missing entry is visible only as an
// unchanged BitField2. Give the variable a known value before the call.
void GetObjectBitField2(SyncMode Mode, PcbHandle Handle, std::uint8_t& BitField2) {
    Call<E::GetObjectBitField2, 0, void>(Mode, Handle, &BitField2);
}

// Same pattern as GetObjectBitField2, but with a 16-bit field; the two variables are not
// interchangeable.
void GetObjectBitField3(SyncMode Mode, PcbHandle Handle, std::uint16_t& BitField3) {
    Call<E::GetObjectBitField3, 0, void>(Mode, Handle, &BitField3);
}

#undef E

// ---- Conversions ----

double DegToRad(double Degrees) {
    // The extended value nearest pi/180; the product is formed with a 64-bit
    // mantissa and rounded once to a double, whatever precision the caller's
    // x87 control word selects.
    static constexpr long double Factor = 0.0174532925199432957691L;
    // Keeps the caller's control word so that it can be put back exactly, including its rounding
    // mode and exception masks.
    unsigned short Saved = 0;
    unsigned short Extended = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(Saved));
    // Setting both precision bits selects the 64-bit mantissa and leaves all other bits alone. For
    // example, 0x027F becomes 0x037F.
    Extended = static_cast<unsigned short>(Saved | 0x0300);  // precision control: 64-bit mantissa
    __asm__ __volatile__("fldcw %0" : : "m"(Extended) : "memory");
    // The volatile variables keep the multiplication between the two control word loads. Without
    // them the compiler could compute it earlier, later or at compile time, and the precision
    // setting would not apply.
    volatile long double Operand = Degrees;
    volatile long double Product = Operand * Factor;
    // Restored before the final rounding, which is harmless: Product is already stored in extended
    // format, and storing it as a double rounds it once to 53 bits under either precision setting.
    // Leaving the changed word in place would alter later x87 arithmetic in the calling program.
    __asm__ __volatile__("fldcw %0" : : "m"(Saved) : "memory");
    volatile double Result = static_cast<double>(Product);
    return Result;
}

// There are 10000 host units to a mil, so 60 mils give 600000. Storing the product in a volatile
// double drops any extra x87 precision, so that RoundToCoord decides ties on the double value.
double MilsToCoordReal(double Mils) {
    volatile double Product = Mils * 10000.0;
    return Product;
}

Coord RoundToCoord(double Value) {
    // Outside the 32-bit range the result saturates, and NaN gives 0; the
    // host never sees an undefined conversion.
    if (std::isnan(Value)) return 0;
    // Rounding comes before the range tests so that they see the value that would be converted.
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    double R = std::nearbyint(Value);  // default rounding: nearest, ties to even
    // Both limits are exact as doubles, so the comparison is reliable. At 10000 units per mil,
    // saturation begins at about 214748 mils in either direction.
    if (R >= 2147483647.0) return std::numeric_limits<Coord>::max();
    if (R <= -2147483648.0) return std::numeric_limits<Coord>::min();
    return static_cast<Coord>(R);
}

// Combines scaling and rounding, so NaN gives 0 and oversized lengths saturate. The default text
// width of 6 mils becomes 60000.
Coord MilsToCoord(double Mils) { return RoundToCoord(MilsToCoordReal(Mils)); }

// Maps a layer number from the file to the host's numbering by adding a fixed offset in each
// range. The tests run upward, so each needs only its upper bound. The target ranges do not
// overlap, so apart from the 0 fallback no two inputs share a result.
PcbLayer RenumberLayer(std::uint8_t Layer) {
    // Kept unchanged. BuildComponentText masks its layer with 15 and so always ends here, while
    // ReadFreeText passes a full byte and can reach every branch.
    if (Layer <= 15) return Layer;
    // 16 to 26 become 32 to 42; for example, 17 gives 33.
    if (Layer <= 26) return static_cast<PcbLayer>(Layer + 16);
    // 27 to 32 become 55 to 60.
    if (Layer <= 32) return static_cast<PcbLayer>(Layer + 28);
    // 33 to 42 become 73 to 82.
    if (Layer <= 42) return static_cast<PcbLayer>(Layer + 40);
    // Numbers from 43 to 255 have no counterpart and give 0. Input 0 also gives 0, so the result
    // alone does not tell an unknown layer from layer 0.
    return 0;
}

}  // namespace PCBProcs
