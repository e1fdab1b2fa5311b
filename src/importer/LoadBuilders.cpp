/*
 * Turns primitive records into host objects. BuildPrimitive picks a builder by record type; the
 * builder creates the object, reads the host's defaults into a mirror, sets fields from the record
 * and hands the mirror to a commit, which converts mils to host units and writes it back. Arc,
 * fill and track layers stay in DOS numbering until the commit maps them, while the layers set for
 * pads and vias are host layers already. The commits convert in place, so a mirror must be
 * committed only once.
 */
#include "importer/LoadBuilders.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "client/ConfirmBox.h"
#include "importer/LoadState.h"
#include "pcb/PCBProcs.h"

namespace Load {

const PcbLayer LayerMap[14] = {
    0,   // unused
    1,   // TopLayer
    2,   // MidLayer1
    3,   // MidLayer2
    4,   // MidLayer3
    15,  // MidLayer14
    32,  // BottomLayer
    33,  // TopOverlay
    34,  // BottomOverlay
    39,  // InternalPlane1
    40,  // InternalPlane2
    57,  // Mechanical1
    56,  // KeepOutLayer
    74,  // MultiLayer
};

// The bounds test keeps a stray number from reading past LayerMap: 6 gives 32, 14 gives 0.
PcbLayer MapDosLayer(unsigned DosLayer) {
    return DosLayer >= 1 && DosLayer <= 13 ? LayerMap[DosLayer] : PcbLayer{0};
}

// Two quarters that do not touch give the lower one; wrapped ranges end below their start.
const std::int32_t ArcStartAngles[16] = {0, 0, 90, 0, 180, 0, 90, 0, 270, 270, 90, 270, 180, 180, 90, 0};
// Start and end share the mask index: 3 gives 0 to 180, 9 wraps as 270 to 90, and 5, two opposite
// quarters, gives 0 to 90.
const std::int32_t ArcEndAngles[16] = {0, 90, 180, 180, 270, 90, 270, 270, 360, 90, 180, 180, 360, 90, 360, 360};

void ArcAnglesFromMask(std::int32_t Mask, double& StartAngle, double& EndAngle) {
    // Only the low four bits count, so -1 becomes 15, the full circle, and the index stays inside
    // both tables; mask 0 gives 0 to 0.
    const unsigned m = static_cast<std::uint32_t>(Mask) & 15u;
    StartAngle = ArcStartAngles[m];
    EndAngle = ArcEndAngles[m];
}

namespace {

constexpr PcbLayer TopLayer = 1;
constexpr PcbLayer BottomLayer = 32;
constexpr PcbLayer MultiLayer = 74;
constexpr std::int32_t PadHoleMils = 32;
constexpr std::int32_t ArcLineWidthMils = 10;

constexpr TPadRow PadRows[] = {
    {1, 1, 50, 50, false},    {2, 1, 70, 70, false},    {3, 1, 100, 100, false},
    {4, 1, 150, 150, false},  {5, 1, 200, 200, false},  {6, 1, 250, 250, false},
    {7, 1, 40, 40, false},    {10, 2, 50, 50, false},   {11, 2, 70, 70, false},
    {12, 2, 100, 100, false}, {13, 2, 150, 150, false}, {14, 2, 200, 200, false},
    {15, 2, 250, 250, false}, {20, 1, 120, 50, false},  {21, 1, 120, 70, false},
    {22, 2, 120, 50, false},  {23, 2, 120, 70, false},  {30, 2, 250, 50, true},
    {31, 2, 500, 50, true},   {32, 2, 500, 80, true},   {33, 2, 1000, 120, true},
    {40, 2, 40, 40, true},
};

struct TCodeValue {
    int Code;
    std::int32_t Mils;
};
constexpr TCodeValue ViaDiameters[] = {{1, 40}, {2, 50}, {3, 70}, {7, 100}};
constexpr TCodeValue TrackWidths[] = {{30, 12}, {31, 30}, {32, 50}, {33, 100}};

template <std::size_t N>
std::optional<std::int32_t> Lookup(const TCodeValue (&Table)[N], int Code) {
    for (const auto& e : Table)
        if (e.Code == Code) return e.Mils;
    return std::nullopt;
}

constexpr unsigned DosLayerOf(std::uint16_t Attr) { return Attr & 15u; }
constexpr bool IsComponentRecord(std::uint16_t Attr) { return (Attr & 0x80u) != 0; }

// Pad layer rule shared by surface-mount pads and codes 30..33, 40.
std::optional<PcbLayer> SurfacePadLayer(std::uint16_t Attr) {
    switch (DosLayerOf(Attr)) {
        case 1: return TopLayer;
        case 6: return BottomLayer;
        // No value means the caller's layer stands: the host default in BuildRectPad, MultiLayer
        // in BuildPadOrVia.
        default: return std::nullopt;
    }
}

template <std::size_t N>
void SetDecimalName(CountedString<N>& Name, unsigned Value) {
    Name.assign(std::to_string(Value));
}

}  // namespace

PcbHandle NewObject(ObjectKind Kind) { return PCBProcs::CreateObject(static_cast<std::uint8_t>(Kind)); }

// The host's defaults of a new object, then the Escape poll; the object is
// completed whatever the answer.
void TakeDefaults(TPCBObject& Mirror) {
    // Builders must set their fields after this read, or the defaults would overwrite them.
    Mirror.Sync(Read);
    CheckEscapeAbort(AbortFlag);
}


const TPadRow* FindPadRow(unsigned Code) {
    for (const auto& row : PadRows)
        if (row.Code == Code) return &row;
    return nullptr;
}

std::optional<std::int32_t> ViaDiameter(unsigned Code) { return Lookup(ViaDiameters, static_cast<int>(Code)); }
std::optional<std::int32_t> TrackWidth(int Type) { return Lookup(TrackWidths, Type); }

Coord ScaleToCoord(std::int64_t Value, std::int64_t Factor) {
    // Both factors in use keep the product far inside 64 bits for 32-bit values.
    const std::int64_t p = Value * Factor;
    // Clamping before the cast keeps an oversized length at the limit instead of letting it wrap
    // to the other sign.
    if (p > std::numeric_limits<Coord>::max()) return std::numeric_limits<Coord>::max();
    if (p < std::numeric_limits<Coord>::min()) return std::numeric_limits<Coord>::min();
    return static_cast<Coord>(p);
}

// A zero handle means there is no host object to write to. The layer goes through LayerMap here,
// so the caller must leave a DOS number in it, not a host layer.
void CommitArc(TPcbArc& A) {
    if (A.Handle == 0) return;
    A.Layer = MapDosLayer(A.Layer);
    MilsToCoords(A.X, A.Y, A.Radius, A.LineWidth);
    A.Sync(Write);
}

void CommitFill(TPcbFill& F) {
    if (F.Handle == 0) return;
    F.Layer = MapDosLayer(F.Layer);
    MilsToCoords(F.X, F.Y, F.X2, F.Y2);
    F.Sync(Write);
}

void CommitTrack(TPcbTrack& T) {
    if (T.Handle == 0) return;
    T.Layer = MapDosLayer(T.Layer);
    MilsToCoords(T.X, T.Y, T.X2, T.Y2, T.Width);
    T.Sync(Write);
}

void CommitVia(TPcbVia& V) {
    if (V.Handle == 0) return;
    MilsToCoords(V.X, V.Y, V.Size, V.HoleSize);
    V.Sync(Write);
}

void CommitPad(TPcbPad& P, bool SizeInMils) {
    if (P.Handle == 0) return;
    MilsToCoords(P.X, P.Y, P.HoleSize);
    if (SizeInMils) MilsToCoords(P.TopXSize, P.TopYSize);
    // Copied after the scaling, so the middle and bottom sizes are in host units too; copied
    // earlier they would stay in mils.
    P.MidXSize = P.TopXSize;
    P.BotXSize = P.TopXSize;
    P.MidYSize = P.TopYSize;
    P.BotYSize = P.TopYSize;
    P.MidShape = P.TopShape;
    P.BotShape = P.TopShape;
    P.Sync(Write);
}

PcbHandle BuildArc(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    const TPrimitiveRecord& R = PrimitiveTable.At(r);
    TArc A(NewObject(ObjectKind::Arc));
    TakeDefaults(A);
    // Every length that CommitArc scales is set in this builder, so no host default, already in
    // host units, gets scaled again.
    A.LineWidth = ArcLineWidthMils;
    A.X = R.X1;
    A.Y = R.Y1;
    A.Radius = R.X2;
    A.Layer = PCBProcs::RenumberLayer(static_cast<std::uint8_t>(DosLayerOf(R.Attr)));
    ArcAnglesFromMask(R.Y2, A.StartAngle, A.EndAngle);
    A.Flags = 0;
    CommitArc(A);
    return A.Handle;
}

PcbHandle BuildTrack(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    const TPrimitiveRecord& R = PrimitiveTable.At(r);
    TTrack T(NewObject(ObjectKind::Track));
    TakeDefaults(T);
    // BuildPrimitive sends only types 30 to 33 here, and each has a width, from 12 mils for 30 to
    // 100 mils for 33.
    T.Width = TrackWidth(R.Type).value_or(T.Width);
    T.X = R.X1;
    T.Y = R.Y1;
    T.X2 = R.X2;
    T.Y2 = R.Y2;
    T.Layer = PCBProcs::RenumberLayer(static_cast<std::uint8_t>(DosLayerOf(R.Attr)));
    T.Flags = 0;
    CommitTrack(T);
    return T.Handle;
}

PcbHandle BuildFill(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    const TPrimitiveRecord& R = PrimitiveTable.At(r);
    // A fill with a nonzero high byte in Attr becomes a pad named after that byte: 0x0301 gives
    // pad "3" on TopLayer.
    if ((R.Attr >> 8) != 0) return BuildRectPad(r);
    TFill F(NewObject(ObjectKind::Fill));
    TakeDefaults(F);
    F.X = R.X1;
    F.Y = R.Y1;
    F.X2 = R.X2;
    F.Y2 = R.Y2;
    F.Layer = PCBProcs::RenumberLayer(static_cast<std::uint8_t>(DosLayerOf(R.Attr)));
    F.Flags = 0;
    CommitFill(F);
    return F.Handle;
}

// Turns two opposite corners into a centre and a size: X1 = 10 and X2 = 15 give X = 15 + (-5 / 2)
// = 13 and a width of 5. Sizes take the absolute difference, so the corners may come in either
// order.
PcbHandle BuildRectPad(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    const TPrimitiveRecord& R = PrimitiveTable.At(r);
    TPad P(NewObject(ObjectKind::Pad));
    TakeDefaults(P);
    // Division truncates toward zero: an odd extent leans toward the second corner.
    P.X = R.X2 + (R.X1 - R.X2) / 2;
    P.Y = R.Y2 + (R.Y1 - R.Y2) / 2;
    SetDecimalName(P.Name, R.Attr >> 8);
    P.TopShape = 2;
    P.HoleSize = 0;
    P.TopXSize = std::abs(R.X1 - R.X2);
    P.TopYSize = std::abs(R.Y1 - R.Y2);
    if (auto L = SurfacePadLayer(R.Attr)) P.Layer = *L;
    P.Flags = 0;
    CommitPad(P);
    return P.Handle;
}

PcbHandle BuildVia(std::int32_t X, std::int32_t Y, std::int32_t Size) {
    TVia V(NewObject(ObjectKind::Via));
    TakeDefaults(V);
    V.X = X;
    V.Y = Y;
    V.Size = Size;
    V.StartLayer = TopLayer;
    V.EndLayer = BottomLayer;
    V.HoleSize = PadHoleMils;
    V.Flags = 0;
    CommitVia(V);
    return V.Handle;
}

PcbHandle BuildPadOrVia(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    const TPrimitiveRecord& R = PrimitiveTable.At(r);
    // The unsigned cast stops sign extension before the word is split into bytes: 0x0114 is code
    // 20 laid along X, 120 by 50 mils, while 0x0014 gives 50 by 120.
    const unsigned X2Word = static_cast<std::uint16_t>(R.X2);
    const unsigned Code = X2Word & 0xFFu;
    const bool AlongX = (X2Word >> 8) == 1;
    const unsigned PadNumber = static_cast<std::uint16_t>(R.Y2) & 0xFFu;

    const auto Diameter = ViaDiameter(Code);
    // A via needs a via code, no component bit, pad number 0 and Attr below 256 as a signed word,
    // so 0x0100 makes a pad while 0x8000 can still be a via. Code 3 then gives a diameter of 70
    // mils.
    if (Diameter && !IsComponentRecord(R.Attr) && PadNumber == 0 &&
        static_cast<std::int16_t>(R.Attr) < 256)
        return BuildVia(R.X1, R.Y1, *Diameter);

    TPad P(NewObject(ObjectKind::Pad));
    TakeDefaults(P);
    P.TopShape = 1;
    P.X = R.X1;
    P.Y = R.Y1;
    P.HoleSize = PadHoleMils;
    P.Layer = MultiLayer;
    SetDecimalName(P.Name, PadNumber);
    const TPadRow* Row = FindPadRow(Code);
    if (Row) {
        P.TopShape = Row->Shape;
        P.TopXSize = AlongX ? Row->XSizeAlongX : Row->YSizeAlongX;
        P.TopYSize = AlongX ? Row->YSizeAlongX : Row->XSizeAlongX;
        if (Row->LayerFromAttr)
            if (auto L = SurfacePadLayer(R.Attr)) P.Layer = *L;
    }
    P.Flags = 0;
    // A code without a row keeps the host's size, which is already in host units.
    CommitPad(P, Row != nullptr);
    return P.Handle;
}

// An unknown type or a record number outside the table gives 0 and creates nothing in the host.
PcbHandle BuildPrimitive(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    switch (PrimitiveTable.At(r).Type) {
        case 11: return BuildArc(r);
        case 15: return BuildFill(r);
        case 20: return BuildPadOrVia(r);
        case 30: case 31: case 32: case 33: return BuildTrack(r);
        default: return 0;
    }
}

}  // namespace Load
