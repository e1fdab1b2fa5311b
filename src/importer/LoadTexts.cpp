#include "importer/LoadTexts.h"

#include <algorithm>
#include <cmath>

#include "importer/LoadBuilders.h"
#include "importer/LoadState.h"
#include "pcb/PCBProcs.h"

namespace Load {

namespace {

constexpr PcbLayer TopOverlay = 33;
constexpr std::int64_t CoordsPer12Mils = 12 * static_cast<std::int64_t>(CoordsPerMil);
// A character record carries four 16-bit words: eight characters at most.
constexpr unsigned MaxComponentTextChars = 8;

// A string line of a record: the string, then the rest of the line.
void ReadTextRecordLine(CountedString<254>& Text) {
    InputFile.ReadString(Text);
    InputFile.SkipLine();
}

}  // namespace

Coord StrokeWidthForHeight(Coord Height) {
    // Extended-precision constants, products rounded once to an integer, ties to even.
    constexpr long double OneTenth = 0.1L;
    constexpr long double TwoThirds = 2.0L / 3.0L;
    constexpr Coord Mils3 = 3 * CoordsPerMil, Mils6 = 6 * CoordsPerMil, Mils8 = 8 * CoordsPerMil;

    const volatile long double Tenth = static_cast<long double>(Height) * OneTenth;
    const long long w = std::llrint(static_cast<long double>(Tenth));
    if (w <= Mils3) return Mils6;
    if (w < Mils6) {
        const volatile long double Ramp = static_cast<long double>(w - Mils3) * TwoThirds;
        return static_cast<Coord>(Mils6 + std::llrint(static_cast<long double>(Ramp)));
    }
    if (w < Mils8) return Mils8;
    return static_cast<Coord>(w);  // |Height| / 10 always fits
}

void TextOrientationFromFlags(std::int32_t FlagWord, double& Rotation, std::uint8_t& Mirrored) {
    const std::uint32_t F = static_cast<std::uint32_t>(FlagWord);
    int R = static_cast<int>(F & 3u) * 90;
    bool M = (F & 0x10u) != 0;
    if (F & 0x20u) {
        R += 180;
        if (R >= 360) R -= 360;
        M = !M;
    }
    if (M) R = 360 - R;
    if (R >= 360) R -= 360;
    if (R < 0) R += 360;
    Rotation = R;
    Mirrored = M ? 1 : 0;
}

std::int32_t FlagWordFromReal(double Value) {
    if (std::isnan(Value)) return 0;
    const double r = std::nearbyint(Value);
    // Beyond 2^63 a double is a multiple of 2^11: its low 32 bits are 0.
    if (!(std::fabs(r) < 9223372036854775808.0)) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(r)));
}

void SetComponentTextDefaults(TPcbText& T) {
    T.Height = PCBProcs::MilsToCoord(60);
    T.Width = PCBProcs::MilsToCoord(6);
    T.HostLong6 = 1;
    T.X = 0;
    T.Y = 0;
    T.Layer = TopOverlay;
    T.Rotation = 0;
    T.Mirrored = 0;
    T.Flags = 0;
}

void CommitText(TPcbText& T) {
    if (T.Handle == 0) return;
    T.Layer = MapDosLayer(T.Layer);
    T.Height = ScaleToCoord(T.Height, CoordsPer12Mils);
    MilsToCoords(T.X, T.Y);
    T.Width = StrokeWidthForHeight(T.Height);
    TextOrientationFromFlags(FlagWordFromReal(T.Rotation), T.Rotation, T.Mirrored);
    T.Sync(Write);
}

void CommitComponent(TPcbComponent& C) {
    if (C.Handle == 0) return;
    MilsToCoords(C.X, C.Y);
    C.Sync(Write);
}

PcbHandle ReadFreeText() {
    TText T(NewObject(ObjectKind::Text));
    TakeDefaults(T);

    PCBProcs::Percent_Update();
    ReadTextRecordLine(T.Text);

    PCBProcs::Percent_Update();
    T.Height = InputFile.ReadInteger();
    T.X = InputFile.ReadInteger();
    T.Y = InputFile.ReadInteger();
    const std::int32_t DosLayer = InputFile.ReadInteger();
    InputFile.SkipLine();
    T.Layer = PCBProcs::RenumberLayer(static_cast<std::uint8_t>(DosLayer & 0xFF));

    PCBProcs::Percent_Update();
    T.Rotation = InputFile.ReadReal();  // the flag word until the commit
    for (int i = 0; i < 4; ++i) InputFile.ReadInteger();
    InputFile.SkipLine();

    T.HostLong6 = 1;
    CommitText(T);
    return T.Handle;
}

PcbHandle BuildComponentText(std::int64_t r) {
    if (!PrimitiveTable.Has(r)) return 0;
    const TPrimitiveRecord& R = PrimitiveTable.At(r);
    TText T(NewObject(ObjectKind::Text));
    TakeDefaults(T);

    T.Rotation = R.Y2;  // the flag word until the commit
    T.Height = R.X2;
    T.X = R.X1;
    T.Y = R.Y1;
    T.Layer = PCBProcs::RenumberLayer(static_cast<std::uint8_t>(R.Attr & 15u));

    // The characters come from the next record; a text in the last place has none.
    if (PrimitiveTable.Has(r + 1)) {
        const TPrimitiveRecord& C = PrimitiveTable.At(r + 1);
        const std::int16_t Words[4] = {C.X1, C.Y1, C.X2, C.Y2};
        for (unsigned i = 0; i < 4; ++i) {
            const auto w = static_cast<std::uint16_t>(Words[i]);
            T.Text.Chars[2 * i] = static_cast<char>(w & 0xFFu);
            T.Text.Chars[2 * i + 1] = static_cast<char>(w >> 8);
        }
        T.Text.Len = static_cast<std::uint8_t>(std::min(C.Attr & 15u, MaxComponentTextChars));
    } else {
        T.Text.Len = 0;
    }

    T.HostLong6 = 1;
    CommitText(T);
    return T.Handle;
}

PcbHandle ReadComponent() {
    TComponent C(NewObject(ObjectKind::Component));
    TakeDefaults(C);

    // Texts the host already gave the new component are used as they are.
    if (C.NameTextHandle == 0) C.NameTextHandle = NewObject(ObjectKind::Text);
    if (C.CommentTextHandle == 0) C.CommentTextHandle = NewObject(ObjectKind::Text);
    TText Designator(C.NameTextHandle);
    TText Comment(C.CommentTextHandle);
    SetComponentTextDefaults(Designator);
    SetComponentTextDefaults(Comment);

    PCBProcs::Percent_Update();
    ReadTextRecordLine(Designator.Text);
    PCBProcs::Percent_Update();
    InputFile.ReadString(C.Pattern);
    InputFile.SkipLine();
    PCBProcs::Percent_Update();
    ReadTextRecordLine(Comment.Text);

    // Already in host units: written as they stand.
    Designator.Sync(Write);
    Comment.Sync(Write);

    PCBProcs::Percent_Update();
    for (int i = 0; i < 4; ++i) InputFile.ReadInteger();
    const std::int32_t First = InputFile.ReadInteger();
    const std::int32_t Count = InputFile.ReadInteger();
    C.X = InputFile.ReadInteger();
    C.Y = InputFile.ReadInteger();
    InputFile.SkipLine();

    C.Flags = 0;
    C.HostByte2 = 0;
    C.HostByte3 = 0;

    // Only records the table holds are members. The member loop does not test
    // AbortFlag: a component in progress is completed.
    const std::int64_t Last = static_cast<std::int64_t>(First) + Count - 1;
    const std::int64_t From = std::max<std::int64_t>(First, 1);
    const std::int64_t To = std::min<std::int64_t>(Last, PrimitiveTable.Count());
    for (std::int64_t i = From; i <= To; ++i) {
        const PcbHandle Member =
            PrimitiveTable.At(i).Type == 50 ? BuildComponentText(i) : BuildPrimitive(i);
        C.AddMember(Member);
    }

    CommitComponent(C);
    return C.Handle;
}

}  // namespace Load
