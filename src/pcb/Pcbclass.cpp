// Primitive mirrors: base exchange, flag bits, neutral getters and setters,
// geometry, and the pad, track, via, fill, arc, text and component kinds.
#include "pcb/Pcbclass.h"

#include <cmath>
#include <cstdint>

#include "pcb/PCBProcs.h"

using namespace PCBProcs;

namespace {

// Lengths wrap at 32 bits as the host's own arithmetic does; computing in
// 64 bits first keeps the C++ free of signed overflow.
Coord Wrap32(std::int64_t Value) { return static_cast<Coord>(Value); }

// Takes 64 bits because the magnitude of the smallest 32-bit value, 2147483648, does not fit into
// a Coord.
std::int64_t Abs64(std::int64_t Value) { return Value < 0 ? -Value : Value; }

// Takes the word as unsigned, so the same test serves the 16-bit Flags and the bit fields.
bool Bit(unsigned Word, unsigned Mask) { return (Word & Mask) != 0; }

// Sets or clears the masked bits and leaves the others alone. Clearing 0x0010 in 0x0018 gives
// 0x0008; setting it again gives 0x0018. The cast brings the result back to the width of the word,
// since the operators work on a wider type.
template <typename T>
void Assign(T& Word, unsigned Mask, bool Value) {
    Word = static_cast<T>(Value ? (Word | Mask) : (Word & ~Mask));
}

// One coordinate of a corner of the W-by-H rectangle about (Cx, Cy) turned by
// the rotation in degrees; corners 1..4 are (-,-), (+,-), (-,+), (+,+) in the
// rectangle's own frame. With H = 0 the rectangle is not turned and the
// rotation is not asked.
template <typename RotationFn>
Coord CornerOf(Coord Cx, Coord Cy, Coord W, Coord H, int Corner, bool WantX, RotationFn Rotation) {
    // The rectangle is flat, and this branch also keeps H out of the division below. With Cx 1000
    // and W 200, corners 1 and 3 give 900 and corners 2 and 4 give 1100, while Y is Cy for all
    // four.
    if (H == 0) {
        if (!WantX) return Cy;
        double Half = W / 2.0;
        return RoundToCoord(Corner == 1 || Corner == 3 ? Cx - Half : Cx + Half);
    }
    // Halving as a real keeps the half unit of an odd size until the final rounding.
    double HalfW = W / 2.0;
    double HalfH = H / 2.0;
    // R is half the diagonal and Phi its angle from the height axis, so R * sin(Phi) is half the
    // width and R * cos(Phi) half the height. A 200 by 100 rectangle has R of about 111.8 and Phi
    // of about 63.4 degrees.
    double R = std::sqrt(HalfW * HalfW + HalfH * HalfH);
    double Phi = std::atan(static_cast<double>(W) / static_cast<double>(H));
    double Degrees = Rotation();
    // A and B are the negated rotation and its complement to 90 degrees. Together they turn the
    // corners counter-clockwise with Y pointing up: for 200 by 100 about (0, 0), corner 1 is
    // (-100, -50) at 0 degrees and (50, -100) at 90 degrees.
    double A = DegToRad(-Degrees);
    double B = DegToRad(90.0 - Degrees);
    double Value = 0.0;
    // Corner 4 is handled by the default branch, which would also take any number outside 1 to 4.
    switch (Corner) {
        case 1: Value = WantX ? Cx - R * std::sin(Phi + A) : Cy - R * std::cos(Phi + A); break;
        case 2: Value = WantX ? Cx + R * std::cos(B - Phi) : Cy - R * std::sin(B - Phi); break;
        case 3: Value = WantX ? Cx - R * std::cos(B - Phi) : Cy + R * std::sin(B - Phi); break;
        default: Value = WantX ? Cx + R * std::sin(Phi + A) : Cy + R * std::cos(Phi + A); break;
    }
    return RoundToCoord(Value);
}

// Corner of the rectangle spanned by the object's two ends, widened by Margin on every side. The
// ends and the rotation come from virtual getters, so a kind that overrides them gets matching
// corners without code of its own.
Coord BaseCorner(TPCBObject& O, Coord Margin, int Corner, bool WantX) {
    const Coord X1 = O.GetX(), X2 = O.GetX2(), Y1 = O.GetY(), Y2 = O.GetY2();
    // The ends may come in either order: X1 1000, X2 400 and Margin 50 give 600 + 100 = 700. The
    // difference is wrapped before its magnitude is taken, and the widened result is wrapped once
    // more.
    const Coord W = Wrap32(Abs64(Wrap32(std::int64_t{X2} - X1)) + 2 * std::int64_t{Margin});
    const Coord H = Wrap32(Abs64(Wrap32(std::int64_t{Y2} - Y1)) + 2 * std::int64_t{Margin});
    // Each end is halved before the sum, as the host does.
    const Coord Cx = Wrap32(std::int64_t{X1 / 2} + X2 / 2);
    // Integer halving drops the remainder of each end, so 3 and 5 give 1 + 2 = 3 and not 4.
    // Averaging the sum instead would move such corners by one unit from the host's.
    const Coord Cy = Wrap32(std::int64_t{Y1 / 2} + Y2 / 2);
    return CornerOf(Cx, Cy, W, H, Corner, WantX, [&O] { return O.GetRotation(); });
}

}  // namespace

// ---- TPCBObject ----

TPCBObject::TPCBObject(PcbHandle Handle) : Handle(Handle) {}
// Defined as virtual in effect for all mirrors, which are owned and deleted through TPCBObject
// pointers.
TPCBObject::~TPCBObject() = default;

// Exchange for a kind without a Sync of its own. The kinds below replace this function instead of
// calling it, so each repeats the two bit-field calls; a step added here does not reach them.
std::int32_t TPCBObject::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryPrimitive(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostLong2, HostByte1);
}

// The host's result is dropped, so the caller does not learn whether the rectangle was filled in.
// BoundsValue below presets zeros for that reason.
void TPCBObject::GetBoundingRect(Coord& X1, Coord& Y1, Coord& X2, Coord& Y2) {
    QueryObjectBoundingRectangle(Handle, X1, Y1, X2, Y2);
}
// The host reports success as 0, which becomes true here.
bool TPCBObject::ImportFromUser() { return QueryObjectImport_FromUser(Handle) == 0; }
void TPCBObject::GraphicallyInvalidate() { QueryObjectGraphicallyInvalidate(Handle); }

// The number in a flag accessor's name is the bit position, so Bit4 is mask 0x0010. The tests look
// at the mirror and make no host call, so they reflect the last read or the last setter.
bool TPCBObject::IsFlagsBit4() { return Bit(Flags, 0x0010); }
bool TPCBObject::IsBitField2Bit4() { return Bit(BitField2, 0x10); }
bool TPCBObject::IsBitField2Bit0() { return Bit(BitField2, 0x01); }
bool TPCBObject::IsBitField2Bit1() { return Bit(BitField2, 0x02); }
bool TPCBObject::IsBitField2Bit3() { return Bit(BitField2, 0x08); }
bool TPCBObject::IsBitField2Bit5() { return Bit(BitField2, 0x20); }
bool TPCBObject::IsBitField2Bit6() { return Bit(BitField2, 0x40); }
// Changes the mirror alone; the host sees the new bit at the next Sync in write mode. The setters
// for bit 3 and for bit 8 differ in that they write at once.
void TPCBObject::SetFlagsBit4(bool Value) { Assign(Flags, 0x0010, Value); }
bool TPCBObject::IsFlagsBit3() { return Bit(Flags, 0x0008); }
// Sync is virtual, so this sends the complete record of the actual kind, including other changes
// still waiting in the mirror. Read the object first, or default values go to the host along with
// the bit. The result of the write is not reported.
void TPCBObject::SetFlagsBit3(bool Value) {
    Assign(Flags, 0x0008, Value);
    Sync(Write);
}
bool TPCBObject::IsFlagsBit8Clear() { return !Bit(Flags, 0x0100); }
// The sense is inverted: true clears 0x0100 and false sets it, in step with IsFlagsBit8Clear. Like
// the setter for bit 3 it writes the whole record immediately.
void TPCBObject::SetFlagsBit8Clear(bool Value) {
    Assign(Flags, 0x0100, !Value);
    Sync(Write);
}
// True when at least one of the two bits is set, while the setter below gives both the same value.
// Setting back what this returned can therefore change a bit: with only bit 1 set it answers true,
// and passing true sets bit 2 as well.
bool TPCBObject::IsBitField3Bit1Or2() { return IsBitField3Bit1() || IsBitField3Bit2(); }
// Stays in the mirror until the next write, unlike the setters for Flags bits 3 and 8.
void TPCBObject::SetBitField3Bits1And2(bool Value) {
    SetBitField3Bit1(Value);
    SetBitField3Bit2(Value);
}
bool TPCBObject::IsBitField3Bit1() { return Bit(BitField3, 0x0002); }
void TPCBObject::SetBitField3Bit1(bool Value) { Assign(BitField3, 0x0002, Value); }
bool TPCBObject::IsBitField3Bit2() { return Bit(BitField3, 0x0004); }
void TPCBObject::SetBitField3Bit2(bool Value) { Assign(BitField3, 0x0004, Value); }
bool TPCBObject::IsFlagsBit11() { return Bit(Flags, 0x0800); }
void TPCBObject::SetFlagsBit11(bool Value) { Assign(Flags, 0x0800, Value); }
bool TPCBObject::IsFlagsBit13() { return Bit(Flags, 0x2000); }
void TPCBObject::SetFlagsBit13(bool Value) { Assign(Flags, 0x2000, Value); }
bool TPCBObject::IsFlagsBit12() { return Bit(Flags, 0x1000); }
void TPCBObject::SetFlagsBit12(bool Value) { Assign(Flags, 0x1000, Value); }
bool TPCBObject::IsFlagsBit14() { return Bit(Flags, 0x4000); }
void TPCBObject::SetFlagsBit14(bool Value) { Assign(Flags, 0x4000, Value); }
bool TPCBObject::IsFlagsBit15() { return Bit(Flags, 0x8000); }
void TPCBObject::SetFlagsBit15(bool Value) { Assign(Flags, 0x8000, Value); }

PcbHandle TPCBObject::GetHandle() { return Handle; }
ObjectKind TPCBObject::GetKind() { return Kind; }
Coord TPCBObject::GetX() { return X; }
Coord TPCBObject::GetY() { return Y; }
// An object without a second end reports its only point twice. BaseCorner then finds no extent
// between the ends and builds a square of twice the margin. Kinds with a real second end, such as
// the track and the fill, override both getters.
Coord TPCBObject::GetX2() { return X; }
Coord TPCBObject::GetY2() { return Y; }
std::uint16_t TPCBObject::GetFlags() { return Flags; }
std::uint16_t TPCBObject::GetHostWord1() { return HostWord1; }
PcbLayer TPCBObject::GetLayer() { return Layer; }
std::uint8_t TPCBObject::GetHostByte1() { return HostByte1; }
std::int32_t TPCBObject::GetHostLong1() { return HostLong1; }
std::int32_t TPCBObject::GetHostLong2() { return HostLong2; }
// From here on, most getters are neutral answers for kinds that do not have the value; an override
// supplies the real one. A caller can ask any object without checking its kind first, but a 0 may
// mean that the value does not exist.
std::int32_t TPCBObject::GetHostLong3() { return 0; }
std::int32_t TPCBObject::GetHostLong4() { return 0; }
std::int32_t TPCBObject::GetHostLong5() { return 0; }
Coord TPCBObject::GetTopXSize() { return 0; }
Coord TPCBObject::GetTopYSize() { return 0; }
Coord TPCBObject::GetMidXSize() { return 0; }
Coord TPCBObject::GetMidYSize() { return 0; }
Coord TPCBObject::GetBotXSize() { return 0; }
Coord TPCBObject::GetBotYSize() { return 0; }
Coord TPCBObject::GetHoleSize() { return 0; }
std::uint8_t TPCBObject::GetTopShape() { return 0; }
std::uint8_t TPCBObject::GetMidShape() { return 0; }
std::uint8_t TPCBObject::GetBotShape() { return 0; }
String255 TPCBObject::GetName() { return String255(); }
double TPCBObject::GetRotation() { return 0.0; }
Coord TPCBObject::GetWidth() { return 0; }
std::uint8_t TPCBObject::GetShape() { return 0; }
Coord TPCBObject::GetSize() { return 0; }
// Both fall back on the virtual GetSize, so a kind with one size, such as the via, needs to
// override only that.
Coord TPCBObject::GetXSize() { return GetSize(); }
Coord TPCBObject::GetYSize() { return GetSize(); }
PcbLayer TPCBObject::GetStartLayer() { return 0; }
PcbLayer TPCBObject::GetEndLayer() { return 0; }
Coord TPCBObject::GetRadius() { return 0; }
double TPCBObject::GetStartAngle() { return 0.0; }
double TPCBObject::GetEndAngle() { return 0.0; }
Coord TPCBObject::GetLineWidth() { return 0; }

namespace {
// Asks the host afresh; values the host leaves unset stay 0.
Coord BoundsValue(PcbHandle Handle, int Index) {
    Coord V[4] = {0, 0, 0, 0};
    // The result is ignored because the zeros above already stand for a missing answer.
    QueryObjectBoundingRectangle(Handle, V[0], V[1], V[2], V[3]);
    return V[Index];
}
}  // namespace

// Each of these four getters makes its own host call and takes one value from it. GetBoundingRect
// fetches all four with a single call.
Coord TPCBObject::GetBoundsX1() { return BoundsValue(Handle, 0); }
Coord TPCBObject::GetBoundsY1() { return BoundsValue(Handle, 1); }
Coord TPCBObject::GetBoundsX2() { return BoundsValue(Handle, 2); }
Coord TPCBObject::GetBoundsY2() { return BoundsValue(Handle, 3); }
std::int32_t TPCBObject::GetHostLong6() { return 0; }
bool TPCBObject::IsMirrored() { return false; }
String255 TPCBObject::GetText() { return String255(); }
std::uint8_t TPCBObject::GetHostByte2() { return 0; }
std::uint8_t TPCBObject::GetHostByte3() { return 0; }

// Corners are numbered in the object's own frame before rotation, so corner 1 is not necessarily
// the lowest or leftmost on the board. Margin widens the rectangle on each side, and thus its
// width and height by twice that amount.
Coord TPCBObject::GetCorner1X(Coord Margin) { return BaseCorner(*this, Margin, 1, true); }
Coord TPCBObject::GetCorner1Y(Coord Margin) { return BaseCorner(*this, Margin, 1, false); }
Coord TPCBObject::GetCorner2X(Coord Margin) { return BaseCorner(*this, Margin, 2, true); }
Coord TPCBObject::GetCorner2Y(Coord Margin) { return BaseCorner(*this, Margin, 2, false); }
Coord TPCBObject::GetCorner3X(Coord Margin) { return BaseCorner(*this, Margin, 3, true); }
Coord TPCBObject::GetCorner3Y(Coord Margin) { return BaseCorner(*this, Margin, 3, false); }
Coord TPCBObject::GetCorner4X(Coord Margin) { return BaseCorner(*this, Margin, 4, true); }
Coord TPCBObject::GetCorner4Y(Coord Margin) { return BaseCorner(*this, Margin, 4, false); }

// Per-layer forms answer only on the object's own layer.
Coord TPCBObject::GetSizeOnLayer(PcbLayer L) { return L == Layer ? GetSize() : 0; }
Coord TPCBObject::GetXSizeOnLayer(PcbLayer L) { return L == Layer ? GetXSize() : 0; }
Coord TPCBObject::GetYSizeOnLayer(PcbLayer L) { return L == Layer ? GetYSize() : 0; }
std::uint8_t TPCBObject::GetShapeOnLayer(PcbLayer L) { return L == Layer ? GetShape() : 0; }
Coord TPCBObject::GetWidthOnLayer(PcbLayer L) { return L == Layer ? GetWidth() : 0; }
// The layer is compared first, so another layer costs no geometry or rotation work. The 0 returned
// then looks the same as a true coordinate 0; check the layer first where that matters.
Coord TPCBObject::GetCorner1XOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner1X(M) : 0; }
Coord TPCBObject::GetCorner1YOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner1Y(M) : 0; }
Coord TPCBObject::GetCorner2XOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner2X(M) : 0; }
Coord TPCBObject::GetCorner2YOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner2Y(M) : 0; }
Coord TPCBObject::GetCorner3XOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner3X(M) : 0; }
Coord TPCBObject::GetCorner3YOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner3Y(M) : 0; }
Coord TPCBObject::GetCorner4XOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner4X(M) : 0; }
Coord TPCBObject::GetCorner4YOnLayer(PcbLayer L, Coord M) { return L == Layer ? GetCorner4Y(M) : 0; }
// The base form gives the plain end point. The pad overrides these four with the ends of its
// centre line, so there they can differ from GetX and GetY.
Coord TPCBObject::GetXOnLayer(PcbLayer L) { return L == Layer ? GetX() : 0; }
Coord TPCBObject::GetYOnLayer(PcbLayer L) { return L == Layer ? GetY() : 0; }
Coord TPCBObject::GetX2OnLayer(PcbLayer L) { return L == Layer ? GetX2() : 0; }
Coord TPCBObject::GetY2OnLayer(PcbLayer L) { return L == Layer ? GetY2() : 0; }

// Decides which host object the next Sync addresses. The fields are not reloaded, so a write
// straight afterwards sends the old object's values to the new handle.
void TPCBObject::SetHandle(PcbHandle Value) { Handle = Value; }
void TPCBObject::SetKind(ObjectKind Value) { Kind = Value; }
void TPCBObject::SetX(Coord Value) { X = Value; }
void TPCBObject::SetY(Coord Value) { Y = Value; }
// The counterparts of the neutral getters: a kind without the field drops the value silently, and
// reading it back gives the neutral answer again.
void TPCBObject::SetX2(Coord) {}
void TPCBObject::SetY2(Coord) {}
void TPCBObject::SetFlags(std::uint16_t Value) { Flags = Value; }
void TPCBObject::SetHostWord1(std::uint16_t Value) { HostWord1 = Value; }
void TPCBObject::SetLayer(PcbLayer Value) { Layer = Value; }
void TPCBObject::SetHostByte1(std::uint8_t Value) { HostByte1 = Value; }
void TPCBObject::SetHostLong1(std::int32_t Value) { HostLong1 = Value; }
void TPCBObject::SetHostLong2(std::int32_t Value) { HostLong2 = Value; }
void TPCBObject::SetHostLong3(std::int32_t) {}
void TPCBObject::SetHostLong4(std::int32_t) {}
void TPCBObject::SetHostLong5(std::int32_t) {}
void TPCBObject::SetTopXSize(Coord) {}
void TPCBObject::SetTopYSize(Coord) {}
void TPCBObject::SetMidXSize(Coord) {}
void TPCBObject::SetMidYSize(Coord) {}
void TPCBObject::SetBotXSize(Coord) {}
void TPCBObject::SetBotYSize(Coord) {}
void TPCBObject::SetHoleSize(Coord) {}
void TPCBObject::SetTopShape(std::uint8_t) {}
void TPCBObject::SetMidShape(std::uint8_t) {}
void TPCBObject::SetBotShape(std::uint8_t) {}
void TPCBObject::SetName(const String255&) {}
void TPCBObject::SetRotation(double) {}
void TPCBObject::SetWidth(Coord) {}
void TPCBObject::SetShape(std::uint8_t) {}
void TPCBObject::SetSize(Coord) {}
void TPCBObject::SetXSize(Coord) {}
void TPCBObject::SetYSize(Coord) {}
void TPCBObject::SetStartLayer(PcbLayer) {}
void TPCBObject::SetEndLayer(PcbLayer) {}
void TPCBObject::SetRadius(Coord) {}
void TPCBObject::SetStartAngle(double) {}
void TPCBObject::SetEndAngle(double) {}
void TPCBObject::SetLineWidth(Coord) {}
void TPCBObject::SetHostLong6(std::int32_t) {}
void TPCBObject::SetMirrored(bool) {}
void TPCBObject::SetText(const String255&) {}
void TPCBObject::SetHostByte2(std::uint8_t) {}
void TPCBObject::SetHostByte3(std::uint8_t) {}

// ---- TPcbPad ----

TPcbPad::TPcbPad(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Pad; }

// Exchanges the main record, then the stack mode, and in stack mode 2 also the per-layer tables.
// The order matters, because the mode just exchanged decides whether the tables travel at all.
std::int32_t TPcbPad::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    std::int32_t Result = QueryPad(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostLong2, X, Y,
                                   TopXSize, TopYSize, MidXSize, MidYSize, BotXSize, BotYSize, HoleSize, TopShape,
                                   MidShape, BotShape, Name, HostByte2, HostByte3, Rotation);
    // A failed main record ends the exchange, so the stack mode and the layer tables keep their
    // old values.
    if (Result != 0) return Result;
    QueryPadStackMode(Mode, Handle, StackMode);
    // In the other stack modes the top, middle and bottom values of the main record are all that
    // is exchanged.
    if (StackMode != 2) return 0;
    // Stack mode 2: shape and size of each signal layer travel one call each.
    for (PcbLayer L = 1; L <= 32; ++L) {
        // Read fetches; every other mode takes the setting branch. With two calls a layer, the 32
        // layers cost 64 host calls.
        if (Mode == Read) {
            QueryPadOrViaShapeOnLayer(Handle, L, ShapeOnLayer[L]);
            QueryPadOrViaSizeOnLayer(Handle, L, XSizeOnLayer[L], YSizeOnLayer[L]);
        } else {
            SetPadShapeOnLayer(Handle, L, ShapeOnLayer[L]);
            SetPadSizeOnLayer(Handle, L, XSizeOnLayer[L], YSizeOnLayer[L]);
        }
    }
    // The results of the stack mode and layer calls are not reported; 0 means that the main record
    // went through.
    return 0;
}

Coord TPcbPad::GetTopXSize() { return TopXSize; }
Coord TPcbPad::GetTopYSize() { return TopYSize; }
Coord TPcbPad::GetMidXSize() { return MidXSize; }
Coord TPcbPad::GetMidYSize() { return MidYSize; }
Coord TPcbPad::GetBotXSize() { return BotXSize; }
Coord TPcbPad::GetBotYSize() { return BotYSize; }
Coord TPcbPad::GetHoleSize() { return HoleSize; }
std::uint8_t TPcbPad::GetTopShape() { return TopShape; }
std::uint8_t TPcbPad::GetMidShape() { return MidShape; }
std::uint8_t TPcbPad::GetBotShape() { return BotShape; }
String255 TPcbPad::GetName() { return String255(Name.view()); }
double TPcbPad::GetRotation() { return Rotation; }

// The tables stop at the last host layer; a larger layer number gets 0 and no host call.
Coord TPcbPad::GetXSizeOnLayer(PcbLayer L) {
    // Checked before the tables are indexed, since L is the index and a larger number would reach
    // past their end.
    if (L > MaxLayer) return 0;
    // Asks the host each time and stores both sizes in the tables. A getter can thus overwrite
    // sizes set in the mirror but not yet written.
    return QueryPadOrViaSizeOnLayer(Handle, L, XSizeOnLayer[L], YSizeOnLayer[L]) == 0 ? XSizeOnLayer[L] : 0;
}
Coord TPcbPad::GetYSizeOnLayer(PcbLayer L) {
    if (L > MaxLayer) return 0;
    return QueryPadOrViaSizeOnLayer(Handle, L, XSizeOnLayer[L], YSizeOnLayer[L]) == 0 ? YSizeOnLayer[L] : 0;
}
std::uint8_t TPcbPad::GetShapeOnLayer(PcbLayer L) {
    if (L > MaxLayer) return 0;
    return QueryPadOrViaShapeOnLayer(Handle, L, ShapeOnLayer[L]) == 0 ? ShapeOnLayer[L] : 0;
}
// The shorter side on that layer: 600 by 400 gives 400. Each side is fetched by its own getter, so
// one answer takes two host calls.
Coord TPcbPad::GetWidthOnLayer(PcbLayer L) {
    if (L > MaxLayer) return 0;
    Coord W = GetXSizeOnLayer(L);
    Coord H = GetYSizeOnLayer(L);
    return H > W ? W : H;
}

namespace {

// Works from the centre and the size on the layer, because a pad has no second end and BaseCorner
// would see the margin alone. The explicit layer test is needed: sizes of 0 would otherwise give
// the pad's centre instead of 0.
Coord PadCorner(TPcbPad& P, PcbLayer L, Coord Margin, int Corner, bool WantX) {
    if (L > MaxLayer) return 0;
    // The margin counts on both sides, so a 600 wide pad with margin 50 is treated as 700 wide.
    const Coord W = Wrap32(std::int64_t{P.GetXSizeOnLayer(L)} + 2 * std::int64_t{Margin});
    const Coord H = Wrap32(std::int64_t{P.GetYSizeOnLayer(L)} + 2 * std::int64_t{Margin});
    return CornerOf(P.X, P.Y, W, H, Corner, WantX, [&P] { return P.Rotation; });
}

// Ends of the centre line of an oblong pad: from the centre to the centre of
// each round end, along the longer side.
Coord PadLineEnd(TPcbPad& P, PcbLayer L, bool Second, bool WantX) {
    if (L > MaxLayer) return 0;
    // Integer halves: a 1000 by 600 pad gives 500 and 300, so each line end lies 200 from the
    // centre.
    const std::int64_t A = P.GetXSizeOnLayer(L) / 2;
    const std::int64_t B = P.GetYSizeOnLayer(L) / 2;
    // A pad as wide as it is high has no longer side, and both ends fall on the centre. The halves
    // are compared, so 1001 by 1000 counts as equal too.
    if (A == B) return WantX ? P.X : P.Y;
    const bool Wide = A > B;
    const double E = static_cast<double>(Wide ? A - B : B - A);
    // T is the direction of the longer side for a wide pad. For a high pad it is the complement to
    // 90 degrees, which needs the changed sign in Y below to follow that side.
    const double T = Wide ? DegToRad(P.Rotation) : DegToRad(90.0 - P.Rotation);
    const double Sign = Second ? 1.0 : -1.0;
    if (WantX) return RoundToCoord(P.X + Sign * std::cos(T) * E);
    // A high pad's line runs the other way in Y.
    const double YSign = Wide ? Sign : -Sign;
    // A 600 by 1000 pad at 0 degrees has T at 90 degrees and E 200, so its first end is at Y + 200
    // and its second at Y - 200, both at the pad's X.
    return RoundToCoord(P.Y + YSign * std::sin(T) * E);
}

}  // namespace

Coord TPcbPad::GetCorner1XOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 1, true); }
Coord TPcbPad::GetCorner1YOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 1, false); }
Coord TPcbPad::GetCorner2XOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 2, true); }
Coord TPcbPad::GetCorner2YOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 2, false); }
Coord TPcbPad::GetCorner3XOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 3, true); }
Coord TPcbPad::GetCorner3YOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 3, false); }
Coord TPcbPad::GetCorner4XOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 4, true); }
Coord TPcbPad::GetCorner4YOnLayer(PcbLayer L, Coord M) { return PadCorner(*this, L, M, 4, false); }
// The pad's per-layer points are the ends of its centre line, not its centre; GetX and GetY still
// give the centre.
Coord TPcbPad::GetXOnLayer(PcbLayer L) { return PadLineEnd(*this, L, false, true); }
Coord TPcbPad::GetYOnLayer(PcbLayer L) { return PadLineEnd(*this, L, false, false); }
Coord TPcbPad::GetX2OnLayer(PcbLayer L) { return PadLineEnd(*this, L, true, true); }
Coord TPcbPad::GetY2OnLayer(PcbLayer L) { return PadLineEnd(*this, L, true, false); }

// The pad's setters change the mirror alone; a Sync in write mode sends them. They do not touch
// the per-layer tables used in stack mode 2.
void TPcbPad::SetTopXSize(Coord Value) { TopXSize = Value; }
void TPcbPad::SetTopYSize(Coord Value) { TopYSize = Value; }
void TPcbPad::SetMidXSize(Coord Value) { MidXSize = Value; }
void TPcbPad::SetMidYSize(Coord Value) { MidYSize = Value; }
void TPcbPad::SetBotXSize(Coord Value) { BotXSize = Value; }
void TPcbPad::SetBotYSize(Coord Value) { BotYSize = Value; }
void TPcbPad::SetHoleSize(Coord Value) { HoleSize = Value; }
void TPcbPad::SetTopShape(std::uint8_t Value) { TopShape = Value; }
void TPcbPad::SetMidShape(std::uint8_t Value) { MidShape = Value; }
void TPcbPad::SetBotShape(std::uint8_t Value) { BotShape = Value; }
void TPcbPad::SetName(const String255& Value) { Name.assign(Value); }
void TPcbPad::SetRotation(double Value) { Rotation = Value; }

// ---- TPcbTrack ----

TPcbTrack::TPcbTrack(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Track; }

// One record call carries the whole track, including both ends and the width, and its result is
// returned as it is.
std::int32_t TPcbTrack::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryTrack(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostLong2, X, Y, X2, Y2, Width,
                      HostLong3, HostLong4, HostLong5);
}

// These two overrides also feed BaseCorner, which then measures from one end of the track to the
// other.
Coord TPcbTrack::GetX2() { return X2; }
Coord TPcbTrack::GetY2() { return Y2; }
std::int32_t TPcbTrack::GetHostLong3() { return HostLong3; }
std::int32_t TPcbTrack::GetHostLong4() { return HostLong4; }
std::int32_t TPcbTrack::GetHostLong5() { return HostLong5; }
Coord TPcbTrack::GetWidth() { return Width; }
void TPcbTrack::SetX2(Coord Value) { X2 = Value; }
void TPcbTrack::SetY2(Coord Value) { Y2 = Value; }
void TPcbTrack::SetHostLong3(std::int32_t Value) { HostLong3 = Value; }
void TPcbTrack::SetHostLong4(std::int32_t Value) { HostLong4 = Value; }
void TPcbTrack::SetHostLong5(std::int32_t Value) { HostLong5 = Value; }
void TPcbTrack::SetWidth(Coord Value) { Width = Value; }

// ---- TPcbVia ----

TPcbVia::TPcbVia(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Via; }

// Carries one size, the hole and the two end layers. Sizes and shapes for single layers are not
// part of it and are asked from the host when needed.
std::int32_t TPcbVia::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryVia(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostLong2, X, Y, Size, HoleSize,
                    StartLayer, EndLayer);
}

Coord TPcbVia::GetHoleSize() { return HoleSize; }
Coord TPcbVia::GetSize() { return Size; }
PcbLayer TPcbVia::GetStartLayer() { return StartLayer; }
PcbLayer TPcbVia::GetEndLayer() { return EndLayer; }

// The answer lands in locals, so unlike the pad's getter this leaves the mirror untouched. No
// table is indexed either, and any layer number is passed on to the host.
Coord TPcbVia::GetSizeOnLayer(PcbLayer L) {
    Coord XSize = 0;
    Coord YSize = 0;
    return QueryPadOrViaSizeOnLayer(Handle, L, XSize, YSize) == 0 ? XSize : 0;
}
std::uint8_t TPcbVia::GetShapeOnLayer(PcbLayer L) {
    std::uint8_t Shape = 0;
    return QueryPadOrViaShapeOnLayer(Handle, L, Shape) == 0 ? Shape : 0;
}

void TPcbVia::SetHoleSize(Coord Value) { HoleSize = Value; }
void TPcbVia::SetSize(Coord Value) { Size = Value; }
void TPcbVia::SetStartLayer(PcbLayer Value) { StartLayer = Value; }
void TPcbVia::SetEndLayer(PcbLayer Value) { EndLayer = Value; }

// ---- TPcbFill ----

TPcbFill::TPcbFill(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Fill; }

// X, Y and X2, Y2 are opposite corners before rotation, and BaseCorner turns the rectangle about
// its middle. A fill from (0, 0) to (200, 100) at 90 degrees has its corner 1 at (150, -50).
std::int32_t TPcbFill::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryFill(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostLong2, X, Y, X2, Y2, HostLong3,
                     Rotation);
}

Coord TPcbFill::GetX2() { return X2; }
Coord TPcbFill::GetY2() { return Y2; }
std::int32_t TPcbFill::GetHostLong3() { return HostLong3; }
double TPcbFill::GetRotation() { return Rotation; }
void TPcbFill::SetX2(Coord Value) { X2 = Value; }
void TPcbFill::SetY2(Coord Value) { Y2 = Value; }
void TPcbFill::SetHostLong3(std::int32_t Value) { HostLong3 = Value; }
void TPcbFill::SetRotation(double Value) { Rotation = Value; }

// ---- TPcbArc ----

TPcbArc::TPcbArc(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Arc; }

// Radius, both angles and the line width travel in the same call as the common fields, so a write
// replaces them together.
std::int32_t TPcbArc::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryArc(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostLong2, X, Y, Radius, StartAngle,
                    EndAngle, LineWidth, HostLong3);
}

std::int32_t TPcbArc::GetHostLong3() { return HostLong3; }
Coord TPcbArc::GetRadius() { return Radius; }
double TPcbArc::GetStartAngle() { return StartAngle; }
double TPcbArc::GetEndAngle() { return EndAngle; }
Coord TPcbArc::GetLineWidth() { return LineWidth; }
void TPcbArc::SetHostLong3(std::int32_t Value) { HostLong3 = Value; }
void TPcbArc::SetRadius(Coord Value) { Radius = Value; }
void TPcbArc::SetStartAngle(double Value) { StartAngle = Value; }
void TPcbArc::SetEndAngle(double Value) { EndAngle = Value; }
void TPcbArc::SetLineWidth(Coord Value) { LineWidth = Value; }

// ---- TPcbText ----

TPcbText::TPcbText(PcbHandle Handle) : TPCBObject(Handle) { Kind = ObjectKind::Text; }

std::int32_t TPcbText::Sync(SyncMode Mode) {
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    return QueryText(Mode, Handle, Flags, HostWord1, Layer, HostLong1, HostByte1, HostLong2, X, Y, Height, HostLong6,
                     Rotation, Mirrored, Text, Width, HostLong4, HostLong5);
}

std::int32_t TPcbText::GetHostLong4() { return HostLong4; }
std::int32_t TPcbText::GetHostLong5() { return HostLong5; }
double TPcbText::GetRotation() { return Rotation; }
// Width answers both this getter and GetLineWidth, so SetLineWidth changes the two at once.
Coord TPcbText::GetWidth() { return Width; }
// The size of a text is its height. Through the base class GetXSize and GetYSize return it as
// well, so neither tells how long the text runs.
Coord TPcbText::GetSize() { return Height; }
Coord TPcbText::GetLineWidth() { return Width; }
std::int32_t TPcbText::GetHostLong6() { return HostLong6; }
// The value is held as a number for the host: any value other than 0 reads as true, while
// SetMirrored stores exactly 1 or 0.
bool TPcbText::IsMirrored() { return Mirrored != 0; }
String255 TPcbText::GetText() { return String255(Text.view()); }
void TPcbText::SetHostLong4(std::int32_t Value) { HostLong4 = Value; }
void TPcbText::SetHostLong5(std::int32_t Value) { HostLong5 = Value; }
void TPcbText::SetRotation(double Value) { Rotation = Value; }
void TPcbText::SetSize(Coord Value) { Height = Value; }
void TPcbText::SetLineWidth(Coord Value) { Width = Value; }
void TPcbText::SetHostLong6(std::int32_t Value) { HostLong6 = Value; }
void TPcbText::SetMirrored(bool Value) { Mirrored = Value ? 1 : 0; }
void TPcbText::SetText(const String255& Value) { Text.assign(Value); }

// ---- TPcbComponent ----

TPcbComponent::TPcbComponent(PcbHandle Handle) : TPcbGroupObject(Handle) { Kind = ObjectKind::Component; }

std::int32_t TPcbComponent::Sync(SyncMode Mode) {
    // All seven calls run whatever an earlier one returned; only the main
    // record's result is reported.
    GetObjectBitField2(Mode, Handle, BitField2);
    GetObjectBitField3(Mode, Handle, BitField3);
    QueryComponentChannelOffset(Mode, Handle, ChannelOffset);
    QueryComponentKind(Mode, Handle, ComponentKind);
    // A read also fills NameTextHandle, which GetName needs: it reads the name from the text
    // object behind that handle and returns an empty string while the handle is 0.
    std::int32_t Result = QueryComponent(Mode, Handle, Flags, HostWord1, Layer, HostByte1, NameTextHandle,
                                         CommentTextHandle, Pattern, HostByte2, HostByte3, X, Y, HostLong6,
                                         Rotation, HostByte4);
    QueryComponentEx(Mode, Handle, HostLong7, HostByte5, HostByte6, HostByte7);
    QueryComponentSourceLinks(Mode, Handle, SourceLink1, SourceLink2, SourceLink3, SourceLink4, SourceLink5,
                              SourceLink6, SourceLink7);
    return Result;
}

double TPcbComponent::GetRotation() { return Rotation; }

// Refuses handle 0 with result 1 before any host call, as the board's AddObject does. Otherwise
// the host's own result is returned. The mirror keeps no member list, so nothing in it changes.
std::int32_t TPcbComponent::AddMember(PcbHandle Member) {
    if (Member == 0) return 1;
    return AddObjectToContainer(Handle, Member);
}
