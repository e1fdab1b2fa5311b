// Conversions, layer tables and mirror logic that needs no host, and the
// behaviour of every wrapper and mirror when Tamsek.dll is not in the process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pcb/PCBProcs.h"
#include "pcb/Pcbclass.h"
#include "pcb/Pcbtypes.h"
#include "Variant.h"

using namespace PCBProcs;

namespace {

// Googletest runs SetUp once before the first test and TearDown once after the last, so every test
// here sees the state InitializePCBProcs leaves. The NoLibrary tests read PcbApiModule and the
// spares in exactly that state, and no test may finalize them itself.
class ProcsEnvironment : public testing::Environment {
public:
    void SetUp() override { InitializePCBProcs(); }
    void TearDown() override { FinalizePCBProcs(); }
};
// The initializer registers the environment before main starts the tests. Googletest takes
// ownership and deletes the object, so nothing here may. Env is not read afterwards; it exists to
// give the call a place at namespace scope.
const auto* const Env = testing::AddGlobalTestEnvironment(new ProcsEnvironment);

// ---- conversions --------------------------------------------------------------

unsigned short X87Control() {
    // fnstcw stores the control word without first waiting for pending floating-point exceptions.
    // Bits 8 and 9 of the word select the precision to which x87 results are rounded.
    unsigned short Cw = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(Cw));
    return Cw;
}
// The memory clobber keeps the compiler from moving memory accesses across the load, so values are
// not stored under the wrong precision.
void SetX87Control(unsigned short Cw) { __asm__ __volatile__("fldcw %0" : : "m"(Cw) : "memory"); }

// Radians is compared for exact equality, so each literal must name the precise double expected,
// down to its last bit.
struct DegRow {
    double Degrees;
    double Radians;
};
const DegRow DegRows[] = {
    {30.0, 0.5235987755982989},   // the double nearest pi/6; a double factor gives ...988
    {180.0, 3.141592653589793},
    {90.0, 1.5707963267948966},
    {-30.0, -0.5235987755982989},
    {0.0, 0.0},
    // Products whose 64-bit rounding lands on a half of the double: rounding the
    // exact product straight to a double would give the neighbour below.
    {1196.25, 0x1.4e0e57400a2ccp+4},
    {1631.25, 0x1.c787eb5753b16p+4},
};

// No tolerance is allowed: rounding twice, or using a factor already cut to a double, shifts some
// rows by one last bit, which a near-comparison would hide.
TEST(Conversions, DegToRadRoundsTheExtendedProductOnce) {
    for (const DegRow& R : DegRows) EXPECT_EQ(DegToRad(R.Degrees), R.Radians) << R.Degrees;
}

TEST(Conversions, DegToRadRoundsTheSameWhateverTheHostsX87Precision) {
    CORVEL_I686_ONLY("only 32-bit hosts compute doubles on the x87 and may lower its precision");
    // Taken before the loop changes anything, because this word is both the base for each setting
    // and the value put back at the end.
    const unsigned short Saved = X87Control();
    // 24- and 53-bit precision are what host processes may run with; 64-bit is the x87 default.
    for (unsigned short Precision : {0x0000, 0x0200, 0x0300}) {
        // Only the two precision bits are replaced; rounding mode and exception masks stay as
        // found. For 53 bits, 0x037F becomes 0x007F after the mask and 0x027F after the OR.
        SetX87Control(static_cast<unsigned short>((Saved & ~0x0300) | Precision));
        for (const DegRow& R : DegRows)
            EXPECT_EQ(DegToRad(R.Degrees), R.Radians) << R.Degrees << " pc " << Precision;
        // DegToRad may change the precision for its own work but must hand back the caller's
        // setting. This is checked once per precision, after all rows have run.
        EXPECT_EQ(X87Control() & 0x0300, Precision) << "control word not restored";
    }
    // The EXPECT checks do not leave the test on failure, so this line is still reached. Without
    // it the last precision of the loop would stay in force for later tests on this thread.
    SetX87Control(Saved);
}

// One mil is 10000 coordinate units. 0.00025 mil is 2.5 units and goes to 2, while 0.00035 mil is
// 3.5 and goes to 4: a tie picks the even neighbour, not the larger one.
TEST(Conversions, MilsToCoordRoundsTiesToEvenAndSaturates) {
    struct Row {
        double Mils;
        Coord Expected;
    };
    const Row Rows[] = {
        {1.0, 10000},
        {0.00025, 2},   // 2.5
        {0.00035, 4},   // 3.5
        {-0.00025, -2},
        {-1.5, -15000},
        {214748.3647, 2147483647},
        {-214748.3648, std::numeric_limits<Coord>::min()},
        // Outside the 32-bit range: saturated, NaN gives 0.
        {214748.3648, std::numeric_limits<Coord>::max()},
        {1e12, std::numeric_limits<Coord>::max()},
        {-1e12, std::numeric_limits<Coord>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<Coord>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<Coord>::min()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Row& R : Rows) EXPECT_EQ(MilsToCoord(R.Mils), R.Expected) << R.Mils;
    // The real-valued form stops before rounding and keeps the half that MilsToCoord turns into 2.
    EXPECT_EQ(MilsToCoordReal(0.00025), 2.5);
}

// The rows pin both ends of each run: 0 to 15 stay, 16 to 26 gain 16, 27 to 32 gain 28, 33 to 42
// gain 40, and from 43 up the answer is 0. A boundary moved by one breaks a row.
TEST(Conversions, RenumberLayerMapsTheFourRuns) {
    const std::pair<int, int> Rows[] = {{0, 0},   {1, 1},   {15, 15}, {16, 32}, {26, 42}, {27, 55},
                                        {32, 60}, {33, 73}, {42, 82}, {43, 0},  {255, 0}};
    for (auto [In, Out] : Rows) EXPECT_EQ(RenumberLayer(static_cast<std::uint8_t>(In)), Out) << In;
}

TEST(Conversions, LayerNamesTable) {
    const std::pair<int, const char*> Rows[] = {
        {0, "NoLayer"},          {1, "TopLayer"},        {2, "MidLayer1"},       {31, "MidLayer30"},
        {32, "BottomLayer"},     {33, "TopOverlay"},     {34, "BottomOverlay"},  {35, "TopPaste"},
        {36, "BottomPaste"},     {37, "TopSolder"},      {38, "BottomSolder"},   {39, "InternalPlane1"},
        {54, "InternalPlane16"}, {55, "DrillGuide"},     {56, "KeepOutLayer"},   {57, "Mechanical1"},
        {72, "Mechanical16"},    {73, "DrillDrawing"},   {74, "MultiLayer"},     {75, "ConnectLayer"},
        {76, "BackGroundLayer"}, {77, "DRCErrorLayer"},  {78, "HighlightLayer"}, {79, "GridColor1"},
        {80, "GridColor10"},     {81, "PadHoleLayer"},   {82, "ViaHoleLayer"},
    };
    // The listed pairs fix the single names and the ends of the numbered groups; the two loops
    // below fill in the mid and mechanical layers.
    for (auto [Index, Name] : Rows) EXPECT_EQ(Pcbtypes::LayerNames[Index].str(), Name) << Index;
    // The number in the name trails the index by one, since index 1 is TopLayer: index 2 is
    // MidLayer1 and index 31 is MidLayer30.
    for (int N = 2; N <= 31; ++N) EXPECT_EQ(Pcbtypes::LayerNames[N].str(), "MidLayer" + std::to_string(N - 1));
    for (int N = 57; N <= 72; ++N) EXPECT_EQ(Pcbtypes::LayerNames[N].str(), "Mechanical" + std::to_string(N - 56));
}

// ---- mirrors without a host -----------------------------------------------------

TEST(Mirrors, ConstructorsSetHandleAndKindOnly) {
    TPCBObject Base(7);
    EXPECT_EQ(Base.Handle, 7u);
    EXPECT_EQ(Base.Kind, ObjectKind::None);
    EXPECT_EQ(Base.X, 0);
    EXPECT_EQ(Base.Flags, 0);
    // The base class has no second point of its own and answers with X, so this 0 comes from the X
    // checked above.
    EXPECT_EQ(Base.GetX2(), 0);
    EXPECT_EQ(Base.GetY2(), 0);
    EXPECT_TRUE(Base.GetName().empty());
    EXPECT_TRUE(Base.GetText().empty());
    EXPECT_EQ(Base.GetRotation(), 0.0);
    EXPECT_FALSE(Base.IsMirrored());

    struct Row {
        // Each factory returns a new object through a base pointer, and the caller must delete it.
        std::function<TPCBObject*()> Make;
        ObjectKind Kind;
    };
    const Row Rows[] = {
        {[] { return new TPcbPad(3); }, ObjectKind::Pad},      {[] { return new TPcbTrack(3); }, ObjectKind::Track},
        {[] { return new TPcbVia(3); }, ObjectKind::Via},      {[] { return new TPcbFill(3); }, ObjectKind::Fill},
        {[] { return new TPcbArc(3); }, ObjectKind::Arc},      {[] { return new TPcbText(3); }, ObjectKind::Text},
        {[] { return new TPcbComponent(3); }, ObjectKind::Component},
    };
    for (const Row& R : Rows) {
        // Takes ownership of the new object. Deletion goes through the base type, so TPCBObject
        // needs a virtual destructor for these rows to be valid.
        std::unique_ptr<TPCBObject> M(R.Make());
        EXPECT_EQ(M->Handle, 3u);
        EXPECT_EQ(M->Kind, R.Kind);
    }

    TPcbComponent C(0);
    EXPECT_EQ(C.NameTextHandle, 0u);
    EXPECT_EQ(C.CommentTextHandle, 0u);
    EXPECT_TRUE(C.Pattern.empty());
    EXPECT_TRUE(C.SourceLink7.empty());
    EXPECT_EQ(C.GetRotation(), 0.0);
}

// Each getter is tried with its bit alone and with every other bit set. The first case catches a
// getter reading the wrong bit, the second one whose mask is too wide.
TEST(Mirrors, FlagGettersReadTheirOwnBit) {
    enum Field { F, B2, B3 };
    struct Row {
        const char* Name;
        Field Which;
        unsigned Mask;
        bool (TPCBObject::*Get)();
        // True for a getter that reports the bit being clear, which turns the expected answer
        // round.
        bool Inverted;
    };
    const Row Rows[] = {
        {"IsFlagsBit4", F, 0x0010, &TPCBObject::IsFlagsBit4, false},
        {"IsBitField2Bit4", B2, 0x10, &TPCBObject::IsBitField2Bit4, false},
        {"IsBitField2Bit0", B2, 0x01, &TPCBObject::IsBitField2Bit0, false},
        {"IsBitField2Bit1", B2, 0x02, &TPCBObject::IsBitField2Bit1, false},
        {"IsBitField2Bit3", B2, 0x08, &TPCBObject::IsBitField2Bit3, false},
        {"IsBitField2Bit5", B2, 0x20, &TPCBObject::IsBitField2Bit5, false},
        {"IsBitField2Bit6", B2, 0x40, &TPCBObject::IsBitField2Bit6, false},
        {"IsFlagsBit3", F, 0x0008, &TPCBObject::IsFlagsBit3, false},
        {"IsFlagsBit8Clear", F, 0x0100, &TPCBObject::IsFlagsBit8Clear, true},
        {"IsBitField3Bit1Or2 (bit 1)", B3, 0x0002, &TPCBObject::IsBitField3Bit1Or2, false},
        {"IsBitField3Bit1Or2 (bit 2)", B3, 0x0004, &TPCBObject::IsBitField3Bit1Or2, false},
        {"IsBitField3Bit1", B3, 0x0002, &TPCBObject::IsBitField3Bit1, false},
        {"IsBitField3Bit2", B3, 0x0004, &TPCBObject::IsBitField3Bit2, false},
        {"IsFlagsBit11", F, 0x0800, &TPCBObject::IsFlagsBit11, false},
        {"IsFlagsBit13", F, 0x2000, &TPCBObject::IsFlagsBit13, false},
        {"IsFlagsBit12", F, 0x1000, &TPCBObject::IsFlagsBit12, false},
        {"IsFlagsBit14", F, 0x4000, &TPCBObject::IsFlagsBit14, false},
        {"IsFlagsBit15", F, 0x8000, &TPCBObject::IsFlagsBit15, false},
    };
    for (const Row& R : Rows) {
        for (bool Set : {true, false}) {
            // A fresh object for each case keeps bits set by an earlier row out of this one.
            TPCBObject O(1);
            // Only this bit, or every bit but this one (the Or2 row clears both bits).
            unsigned Value = Set ? R.Mask : ~(R.Which == B3 && R.Get == &TPCBObject::IsBitField3Bit1Or2 ? 6u : R.Mask);
            // The cast drops the upper half of the complement: for mask 0x0010 the value
            // 0xFFFFFFEF becomes 0xFFEF in the 16-bit field.
            if (R.Which == F) O.Flags = static_cast<std::uint16_t>(Value);
            if (R.Which == B2) O.BitField2 = static_cast<std::uint8_t>(Value);
            if (R.Which == B3) O.BitField3 = static_cast<std::uint16_t>(Value);
            // The inequality works as an exclusive or. For IsFlagsBit8Clear with 0x0100 set, Set
            // and Inverted are both true, so false is expected; with the bit clear, true is
            // expected.
            EXPECT_EQ((O.*R.Get)(), Set != R.Inverted) << R.Name << " with 0x" << std::hex << Value;
        }
    }
}

// Bits 1 and 2 together are 0x0006. Clearing starts from 0xFFFF so that a setter touching a
// neighbouring bit would show: only 0xFFF9 leaves the other fourteen intact.
TEST(Mirrors, SetBitField3Bits1And2SetsBoth) {
    TPCBObject O(1);
    O.SetBitField3Bits1And2(true);
    EXPECT_EQ(O.BitField3, 0x0006);
    O.BitField3 = 0xFFFF;
    O.SetBitField3Bits1And2(false);
    EXPECT_EQ(O.BitField3, 0xFFF9);
}

TEST(Mirrors, PlainGettersAndSettersOfEachKind) {
    TPCBObject Base(1);
    Base.X = 3;
    // The base setter has no effect that GetX2 shows; the getter keeps following X.
    Base.SetX2(100);
    EXPECT_EQ(Base.GetX2(), 3);

    TPcbText Text(1);
    Text.SetLineWidth(5);
    EXPECT_EQ(Text.GetWidth(), 5);
    EXPECT_EQ(Text.GetLineWidth(), 5);
    // On a text the width can only be changed through SetLineWidth: both getters read that value,
    // and SetWidth leaves it alone.
    Text.SetWidth(7);
    EXPECT_EQ(Text.GetWidth(), 5);
    // A text has one size, stored in Height, which both axis getters return.
    Text.SetSize(40);
    EXPECT_EQ(Text.Height, 40);
    EXPECT_EQ(Text.GetXSize(), 40);
    EXPECT_EQ(Text.GetYSize(), 40);
    Text.SetMirrored(true);
    EXPECT_EQ(Text.Mirrored, 1);

    TPcbVia Via(1);
    Via.Size = 55;
    EXPECT_EQ(Via.GetXSize(), 55);
    EXPECT_EQ(Via.GetYSize(), 55);

    TPcbArc Arc(1);
    Arc.X = 9;
    Arc.LineWidth = 12;
    // An arc reports its stroke through GetLineWidth only; GetWidth stays 0 however wide the line
    // is.
    EXPECT_EQ(Arc.GetWidth(), 0);
    EXPECT_EQ(Arc.GetLineWidth(), 12);
    EXPECT_EQ(Arc.GetX2(), 9);

    TPcbFill Fill(1);
    Fill.X2 = 77;
    EXPECT_EQ(Fill.GetX2(), 77);

    TPcbComponent Comp(1);
    // The component's setter leaves the mirror's field untouched, while the getter does read it. A
    // caller that wants the field changed has to assign Rotation directly.
    Comp.SetRotation(45.0);
    EXPECT_EQ(Comp.Rotation, 0.0);
    Comp.Rotation = 90.0;
    EXPECT_EQ(Comp.GetRotation(), 90.0);
}

TEST(Mirrors, NameAndTextKeepWhatTheirFieldsHold) {
    TPcbPad Pad(1);
    // The field holds 20 characters, so the last three are cut silently, and Len counts what was
    // stored rather than what was passed.
    Pad.SetName(String255("ABCDEFGHIJKLMNOPQRSTUVW"));  // 23 characters
    EXPECT_EQ(Pad.Name.Len, 20);
    EXPECT_EQ(Pad.GetName().str(), "ABCDEFGHIJKLMNOPQRST");
    // An empty name must replace the old one, not be treated as nothing to do.
    Pad.SetName(String255(""));
    EXPECT_TRUE(Pad.GetName().empty());

    TPcbText Text(1);
    // The longest string a String255 can carry is one character more than the text field keeps, so
    // exactly the last x is lost.
    const std::string Long(255, 'x');
    Text.SetText(String255(Long));
    EXPECT_EQ(Text.Text.Len, 254);
    EXPECT_EQ(Text.GetText().str(), Long.substr(0, 254));
    Text.SetText(String255(""));
    EXPECT_TRUE(Text.GetText().empty());
}

// Before turning, corner 1 is low X and low Y, 2 high X and low Y, 3 low X and high Y, 4 high X
// and high Y. Margin is added on every side, so width and height each grow by twice its value.
struct CornerCase {
    const char* Name;
    std::function<TPCBObject*()> Make;
    Coord Margin;
    Coord Corners[8];  // 1X 1Y 2X 2Y 3X 3Y 4X 4Y
};

// The caller owns the result. The ends are stored as given, without sorting, so cases can pass
// them in descending order.
TPCBObject* MakeFill(Coord X, Coord Y, Coord X2, Coord Y2, double Rotation) {
    auto* F = new TPcbFill(1);
    F->X = X, F->Y = Y, F->X2 = X2, F->Y2 = Y2, F->Rotation = Rotation;
    return F;
}

// The corner getters in the order of CornerCase::Corners.
Coord (TPCBObject::*const CornerOps[8])(Coord) = {
    &TPCBObject::GetCorner1X, &TPCBObject::GetCorner1Y, &TPCBObject::GetCorner2X, &TPCBObject::GetCorner2Y,
    &TPCBObject::GetCorner3X, &TPCBObject::GetCorner3Y, &TPCBObject::GetCorner4X, &TPCBObject::GetCorner4Y};

// The centre is the sum of the ends halved one by one with truncation, not half their sum. The
// turn is counter-clockwise: at 90 degrees about (0, 0), corner 1 at (-2, -1) moves to (1, -2).
TEST(Geometry, CornersOfTheTurnedRectangle) {
    const CornerCase Cases[] = {
        {"fill 4000x2000", [] { return MakeFill(0, 0, 4000, 2000, 0); }, 0, {0, 0, 4000, 0, 0, 2000, 4000, 2000}},
        {"fill turned 90", [] { return MakeFill(-2, -1, 2, 1, 90); }, 0, {1, -2, 1, 2, -1, -2, -1, 2}},
        {"track of zero height: halves round to even",
         [] {
             // The centre X is 7/2 + 10/2 = 3 + 5 = 8 and the width is 3. The ends 8 - 1.5 = 6.5
             // and 8 + 1.5 = 9.5 then round to the even 6 and 10. Y is 2 + 2 = 4.
             auto* T = new TPcbTrack(1);
             T->X = 7, T->Y = 5, T->X2 = 10, T->Y2 = 5;
             return T;
         },
         0,
         {6, 4, 10, 4, 6, 4, 10, 4}},
        {"zero height is not turned", [] { return MakeFill(0, 0, 10, 0, 90); }, 0, {0, 0, 10, 0, 0, 0, 10, 0}},
        {"negative ends halve toward zero", [] { return MakeFill(-5, -3, -7, -3, 0); }, 0,
         {-6, -2, -4, -2, -6, -2, -4, -2}},
        {"text square about the halved centre",
         [] {
             // A text contributes only its anchor, so the margin alone makes a square of side 20.
             // Halving 5 twice gives 4 and -5 gives -4, hence X from -6 to 14 and Y from -14 to 6.
             auto* T = new TPcbText(1);
             T->X = 5, T->Y = -5;
             return T;
         },
         10,
         {-6, -14, 14, -14, -6, 6, 14, 6}},
        {"text square turned 45",
         [] {
             // The half diagonal of the same square is about 14.14. Turned by 45 degrees, corner 1
             // lies straight below the centre (4, -4), at -18.14, which rounds to -18.
             auto* T = new TPcbText(1);
             T->X = 5, T->Y = -5, T->Rotation = 45;
             return T;
         },
         10,
         {4, -18, 18, -4, -10, -4, 4, 10}},
        {"point without margin",
         [] {
             // An arc's second point equals its first, so the extent is 0. Halving still loses the
             // odd unit: 3 becomes 1 + 1 = 2 and 7 becomes 3 + 3 = 6.
             auto* A = new TPcbArc(1);
             A->X = 3, A->Y = 7;
             return A;
         },
         0,
         {2, 6, 2, 6, 2, 6, 2, 6}},
        // A negative margin that makes w or h negative goes through the same formulas:
        // no clamp to 0 and no absolute value. w = -2000, h = 2000 about (2000, 4000):
        // phi = -45 degrees, r x sin(phi) = -1000.
        {"width made negative by the margin", [] { return MakeFill(0, 0, 4000, 8000, 0); }, -3000,
         {3000, 3000, 1000, 3000, 3000, 5000, 1000, 5000}},
        // w = -2000, h = -4000 about (2000, 1000): phi = arctan(0.5), r = sqrt(5) x 1000.
        {"both made negative", [] { return MakeFill(0, 0, 4000, 2000, 0); }, -3000,
         {1000, -1000, 3000, -1000, 1000, 3000, 3000, 3000}},
        // A track: w = 800, h = -200 is not the zero-height case; phi = arctan(-4).
        {"height made negative on a track",
         [] {
             // The half diagonal r is about 412, with r x sin(phi) = -400 and r x cos(phi) = 100.
             // Corner 1 is therefore (500 + 400, 0 - 100) = (900, -100): the arctangent loses
             // which of w and h was negative, so the corners swap sides in X.
             auto* T = new TPcbTrack(1);
             T->X = 0, T->Y = 0, T->X2 = 1000, T->Y2 = 0;
             return T;
         },
         -100,
         {900, -100, 100, -100, 900, 100, 100, 100}},
    };
    for (const CornerCase& C : Cases) {
        std::unique_ptr<TPCBObject> O(C.Make());
        // Even positions are X values and odd ones Y values, so value 5 in a failure message is
        // the Y of corner 3.
        for (int I = 0; I < 8; ++I)
            EXPECT_EQ((O.get()->*CornerOps[I])(C.Margin), C.Corners[I]) << C.Name << " value " << I;
    }
}

TEST(Geometry, FarApartEndsDoNotTrap) {
    // Beyond the 32-bit range w, h and the centre wrap as the host's own arithmetic
    // does: the extent 2^32 - 1 wraps to -1, its absolute value 1 plus twice the
    // margin wraps to -1 (or to 1 for the lowest margin), and the halved ends sum to
    // -1. The rectangle is then 1 by 1 about (-1, -1), turned by 30 degrees.
    std::unique_ptr<TPCBObject> F(MakeFill(std::numeric_limits<Coord>::min(), std::numeric_limits<Coord>::min(),
                                           std::numeric_limits<Coord>::max(), std::numeric_limits<Coord>::max(), 30));
    // Corner 1 starts at (-0.5, -0.5) from the centre and turns to about (-0.18, -0.68), giving
    // (-1.18, -1.68), rounded to (-1, -2). Both margins share these numbers because a side of -1
    // in both directions acts like a side of 1.
    const Coord Expected[8] = {-1, -2, 0, -1, -2, -1, -1, 0};
    for (Coord Margin : {std::numeric_limits<Coord>::max(), std::numeric_limits<Coord>::min()})
        for (int I = 0; I < 8; ++I) EXPECT_EQ((F.get()->*CornerOps[I])(Margin), Expected[I]) << Margin << " value " << I;
}

// A per-layer getter compares the asked layer with the object's Layer and gives 0 on a mismatch,
// so 0 can mean either a true zero or the wrong layer.
TEST(Geometry, PerLayerFormsAnswerOnTheOwnLayerOnly) {
    TPcbTrack T(1);
    T.Layer = 1, T.X = 7, T.Y = 5, T.X2 = 10, T.Y2 = 5, T.Width = 30;
    EXPECT_EQ(T.GetXOnLayer(32), 0);
    EXPECT_EQ(T.GetXOnLayer(1), 7);
    EXPECT_EQ(T.GetY2OnLayer(1), 5);
    EXPECT_EQ(T.GetCorner2XOnLayer(1, 0), T.GetCorner2X(0));
    EXPECT_EQ(T.GetCorner2XOnLayer(2, 0), 0);
    EXPECT_EQ(T.GetWidthOnLayer(1), 30);
    // Layer 74, named MultiLayer in the table, gets no special treatment: it does not match a
    // track on layer 1, nor does a text on 74 answer for layer 1 below.
    EXPECT_EQ(T.GetWidthOnLayer(74), 0);

    TPcbText X(1);
    X.Layer = 74, X.Height = 60;
    EXPECT_EQ(X.GetSizeOnLayer(74), 60);
    EXPECT_EQ(X.GetSizeOnLayer(1), 0);

    TPcbVia V(1);
    V.Layer = 74, V.Size = 50;
    EXPECT_EQ(V.GetXSizeOnLayer(74), 50);
    EXPECT_EQ(V.GetYSizeOnLayer(74), 50);
}

// ---- missing library ------------------------------------------------------------

TEST(NoLibrary, NothingIsBoundAndTheSparesExist) {
    EXPECT_EQ(PcbApiModule, nullptr);
    // Starts as a non-null value that is never dereferenced, so the null seen afterwards must have
    // been written by the lookup.
    void* P = reinterpret_cast<void*>(1);
    ResolvePcbApiEntry(P, "PcbApi_QueryTrack");
    EXPECT_EQ(P, nullptr);
    // ASSERT rather than EXPECT, because the checks below dereference both spares and must not run
    // on null.
    ASSERT_NE(SpareTrack, nullptr);
    ASSERT_NE(SpareComponent, nullptr);
    EXPECT_EQ(SpareTrack->Handle, 0u);
    EXPECT_EQ(SpareTrack->Kind, ObjectKind::Track);
    EXPECT_EQ(SpareComponent->Handle, 0u);
    EXPECT_EQ(SpareComponent->Kind, ObjectKind::Component);
}

TEST(NoLibrary, WrappersReturnTheirDefaultsAndLeaveFieldsAlone) {
    // These four variables are captured by reference and passed wherever a wrapper takes a
    // parameter of that type, sometimes several times in one call. That works because no wrapper
    // may write to them here; their odd values make a write visible.
    std::int32_t L = 1234;
    String255 S("keep");
    std::uint16_t W = 4321;
    std::uint8_t B = 77;
    struct Row {
        const char* Name;
        std::function<std::int32_t()> Call;
        // The default differs by wrapper: the first five rows give 1, the rest 0. In the last two
        // rows the lambda itself supplies the 0, so only the checks on the variables test those
        // calls.
        std::int32_t Default;
    };
    const Row Rows[] = {
        {"QueryBoardLayerPairsCount", [&] { return QueryBoardLayerPairsCount(5, L); }, 1},
        {"QueryManualFromTo", [&] { return QueryManualFromTo(Read, 5, W, S, S, S, L); }, 1},
        {"AddMemberToClass", [&] { return AddMemberToClass(5, S); }, 1},
        {"GetMemberFromClassAt", [&] { return GetMemberFromClassAt(5, 0, S); }, 1},
        {"RemoveAllMembersFromClass", [&] { return RemoveAllMembersFromClass(5); }, 1},
        {"GetObjectIdFromObjectHandle", [&] { return GetObjectIdFromObjectHandle(5); }, 0},
        {"CreateObject", [&] { return static_cast<std::int32_t>(CreateObject(ObjectKind::Track)); }, 0},
        {"GetBoardHandleFromFullFileName",
         [&] { return static_cast<std::int32_t>(GetBoardHandleFromFullFileName(S)); }, 0},
        {"QueryNet", [&] { return QueryNet(Read, 5, W, S, B, B); }, 0},
        {"QueryBoard", [&] { return QueryBoard(Read, 5, L, S, B, L, L, L, L, B, B, L); }, 0},
        {"QueryPadStackMode", [&] { return QueryPadStackMode(Read, 5, B); }, 0},
        {"QueryComponentChannelOffset", [&] { return QueryComponentChannelOffset(Read, 5, L); }, 0},
        {"AddObjectToContainer", [&] { return AddObjectToContainer(5, 6); }, 0},
        {"QueryObjectImport_FromUser", [&] { return QueryObjectImport_FromUser(5); }, 0},
        {"GetObjectBitField3", [&] { GetObjectBitField3(Read, 5, W); return 0; }, 0},
        {"Percent_Init", [&] { Percent_Init(S, 10); Percent_Update(); Percent_Finish(); return 0; }, 0},
    };
    for (const Row& R : Rows) {
        EXPECT_EQ(R.Call(), R.Default) << R.Name;
        // The variables are shared by all rows and never reset, so a wrapper that overwrites one
        // also makes later rows fail; the first name reported is the one to look at.
        EXPECT_EQ(L, 1234) << R.Name;
        EXPECT_EQ(S.str(), "keep") << R.Name;
        EXPECT_EQ(W, 4321) << R.Name;
        EXPECT_EQ(B, 77) << R.Name;
    }
}

// The whole object, byte for byte, before and after.
template <typename T>
std::vector<unsigned char> Bytes(const T& O) {
    // An unsigned char pointer may legally read any object. The copy is shallow and includes
    // padding, so it suits comparing one object with itself over time, not two objects with each
    // other.
    const auto* P = reinterpret_cast<const unsigned char*>(&O);
    return std::vector<unsigned char>(P, P + sizeof(T));
}

template <typename T>
void ExpectSyncChangesNothing(T& O, const char* Name) {
    // Non-zero values go in before the snapshot, so a Sync that clears or reloads these shared
    // fields would change the bytes.
    O.X = 11, O.Y = 12, O.Flags = 0x1234, O.BitField2 = 5, O.BitField3 = 6, O.Layer = 7, O.HostLong1 = 8;
    const auto Before = Bytes(O);
    EXPECT_EQ(O.Sync(Read), 0) << Name;
    EXPECT_EQ(O.Sync(Write), 0) << Name;
    // One comparison after both directions is enough, as neither the read nor the write may alter
    // the object.
    EXPECT_EQ(Bytes(O), Before) << Name;
}

TEST(NoLibrary, EverySyncSucceedsAndKeepsTheMirror) {
    // Each object is passed as its own type, because the helper takes sizeof(T): through a base
    // reference the fields added by the derived class would escape the comparison.
    TPCBObject Base(5);
    ExpectSyncChangesNothing(Base, "base");
    TPcbTrack Track(5);
    // The helper fills only fields common to all kinds, so those of a particular kind are set here
    // beforehand.
    Track.X2 = 99;
    ExpectSyncChangesNothing(Track, "track");
    TPcbVia Via(5);
    ExpectSyncChangesNothing(Via, "via");
    TPcbFill Fill(5);
    ExpectSyncChangesNothing(Fill, "fill");
    TPcbArc Arc(5);
    ExpectSyncChangesNothing(Arc, "arc");
    TPcbText Text(5);
    Text.Text.assign("abc");
    ExpectSyncChangesNothing(Text, "text");
    TPcbPad Pad(5);
    Pad.StackMode = 2;  // the per-layer exchange runs against missing entries too
    Pad.XSizeOnLayer[5] = 300;
    ExpectSyncChangesNothing(Pad, "pad");
    TPcbComponent Comp(5);
    Comp.Pattern.assign("DIP14");
    ExpectSyncChangesNothing(Comp, "component");
}

TEST(NoLibrary, HostActionsAndHostBackedGettersGiveDefaults) {
    TPcbVia Via(5);
    Via.Layer = 1;
    EXPECT_TRUE(Via.ImportFromUser());
    Via.GraphicallyInvalidate();
    Coord A = 1, B = 2, C = 3, D = 4;
    Via.GetBoundingRect(A, B, C, D);
    // Each coordinate has its own decimal place, so one sum checks all four: 1 + 20 + 300 + 4000 =
    // 4321, and swapping two would change it.
    EXPECT_EQ(A + B * 10 + C * 100 + D * 1000, 4321);
    EXPECT_EQ(Via.GetBoundsX1(), 0);
    EXPECT_EQ(Via.GetBoundsY2(), 0);
    // The via is on layer 1, so this 0 is not the wrong-layer answer; without the library there is
    // no per-layer size to return, and the shape behaves the same.
    EXPECT_EQ(Via.GetSizeOnLayer(1), 0);
    EXPECT_EQ(Via.GetShapeOnLayer(1), 0);

    TPcbPad Pad(5);
    Pad.XSizeOnLayer[5] = 600;
    Pad.YSizeOnLayer[5] = 400;
    Pad.ShapeOnLayer[5] = 3;
    EXPECT_EQ(Pad.GetXSizeOnLayer(5), 600);
    EXPECT_EQ(Pad.GetYSizeOnLayer(5), 400);
    EXPECT_EQ(Pad.GetShapeOnLayer(5), 3);
    // With an X size of 600 and a Y size of 400 the width is 400, the smaller of the two.
    EXPECT_EQ(Pad.GetWidthOnLayer(5), 400);
    // 83 is the first number after the last named layer, 82, and 255 the largest a byte can hold.
    // Such layers must answer 0 without indexing the per-layer arrays, and a margin does not
    // change that.
    for (PcbLayer L : {83, 200, 255}) {
        EXPECT_EQ(Pad.GetXSizeOnLayer(L), 0);
        EXPECT_EQ(Pad.GetShapeOnLayer(L), 0);
        EXPECT_EQ(Pad.GetCorner4XOnLayer(L, 10), 0);
        EXPECT_EQ(Pad.GetX2OnLayer(L), 0);
    }

    TPcbComponent Comp(5);
    // A zero handle gives 1 and a non-zero one 0, the same value AddObjectToContainer returns
    // without the library.
    EXPECT_EQ(Comp.AddMember(0), 1);
    EXPECT_EQ(Comp.AddMember(9), 0);
}

}  // namespace
