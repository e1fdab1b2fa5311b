// Binding and primitive mirrors against the editor stand-in: what travels to
// and from the host, in which calls, in which order and mode.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "pcb/PCBProcs.h"
#include "pcb/Pcbclass.h"

using namespace testhost;
using namespace PCBProcs;

namespace {

// Registered by a namespace-scope initializer, so the environment is in place before the test
// program's main starts the run. GoogleTest takes ownership of the object and deletes it. The
// constant itself is not read; it only gives the call somewhere to run.
const auto* const Env = testing::AddGlobalTestEnvironment(new HostEnvironment);

class Pcb : public HostTest {
protected:
    // Makes the object in the host, not in a mirror. A zero handle is reported through EXPECT, so
    // the calling test goes on with it.
    PcbHandle New(ObjectKind Kind) {
        PcbHandle H = Tamsek().NewObject(static_cast<std::uint8_t>(Kind));
        EXPECT_NE(H, 0u);
        return H;
    }
    // Log entries are JSON objects with a "name" and an "args" array. Names() keeps only the
    // names, for tests where order and count matter but arguments do not.
    json Log() { return State(true)["log"]; }
    std::vector<std::string> Names() { return CallNames(State(true)); }
};

// ---- binding and wrappers ---------------------------------------------------------

TEST_F(Pcb, EveryBoundNameResolvesToTheLibrarysExport) {
    EXPECT_EQ(PcbApiModule, static_cast<void*>(GetModuleHandleA("Tamsek.dll")));
    // The list is built from PcbApiNames.inc by redefining its entry macro, so a name added there
    // is checked here without touching this test.
    const char* const Names[] = {
#define PCBAPI_ENTRY(Id, Name) Name,
#include "pcb/PcbApiNames.inc"
#undef PCBAPI_ENTRY
    };
    for (const char* Name : Names) {
        void* P = nullptr;
        // The entry point comes back through the reference P. It is then compared with the address
        // the loaded library itself gives for the name, so a pointer to some other function would
        // not pass.
        ResolvePcbApiEntry(P, Name);
        EXPECT_NE(P, nullptr) << Name;
        EXPECT_EQ(P, Tamsek().entry<void*>(Name)) << Name;
    }
    // Starts from a non-null value: the null afterwards proves that a failed lookup clears the
    // pointer instead of leaving the old one in place.
    void* P = reinterpret_cast<void*>(1);
    ResolvePcbApiEntry(P, "PcbApi_NoSuchEntry");
    EXPECT_EQ(P, nullptr);
}

TEST_F(Pcb, ObjectIdKeepsOnlyTheLowByte) {
    // Every other new object has bit 7 of its id set; the upper bytes are noise.
    for (int I = 0; I < 2; ++I) {
        // Two new objects in a row give one id with bit 7 set and one without. Comparing as int
        // shows leftover upper bytes as well as a low byte widened with the wrong sign.
        PcbHandle H = New(ObjectKind::Arc);
        EXPECT_EQ(GetObjectIdFromObjectHandle(H), Fields(H)["IdByte"].get<int>());
    }
}

TEST_F(Pcb, StringsByValueArriveWhole) {
    // Length 0 and length 255 are the edges: nothing after the length, and a full String255. A
    // string cut short or shifted while being passed by value would give another caption.
    for (std::size_t Len : {std::size_t{0}, std::size_t{1}, std::size_t{255}}) {
        const std::string Text(Len, 'q');
        Percent_Init(String255(Text), 42);
        const json P = State(false)["progress"];
        EXPECT_EQ(P["caption"].get<std::string>(), Text);
        EXPECT_EQ(P["total"].get<int>(), 42);
    }
    // Two updates against one finish: with unequal counts, a binding that mixed up the two entries
    // would show.
    Percent_Update();
    Percent_Update();
    Percent_Finish();
    const json P = State(false)["progress"];
    EXPECT_EQ(P["updates"].get<int>(), 2);
    EXPECT_EQ(P["finished"].get<int>(), 1);

    // The board must be open first, since the lookup is expected to return the very handle that
    // OpenBoard gave out for this path.
    const PcbHandle Board = Tamsek().OpenBoard("C:\\boards\\one.pcb");
    EXPECT_EQ(GetBoardHandleFromFullFileName(String255("C:\\boards\\one.pcb")), Board);
}

TEST_F(Pcb, CreateObjectGivesAHostObjectOfThatKind) {
    PcbHandle H = CreateObject(ObjectKind::Fill);
    // ASSERT rather than EXPECT, because the next line asks the host to describe the object behind
    // this handle.
    ASSERT_NE(H, 0u);
    EXPECT_EQ(json::parse(Tamsek().objectJson(H))["kind"], "Fill");
}

// ---- field exchange of every primitive kind ------------------------------------

// One mirror field under the host's name: how to read it and how to change it.
struct FieldRef {
    std::string Name;
    // Reads the mirror at the moment of the call and keeps no snapshot, so the same FieldRef gives
    // the new value after Change has run. The closures hold references into the mirror, which must
    // therefore outlive the FieldRef.
    std::function<json()> Get;
    std::function<void()> Change;  // empty: left as read
};

// Pass Changes = false for a field that the write test must send back as read; Change is then an
// empty function and has to be tested before it is called. Otherwise the value goes up by one and
// is cast back to T, since narrow types are promoted to int by the addition.
template <typename T>
FieldRef Int(const char* Name, T& F, bool Changes = true) {
    return {Name, [&F] { return json(F); },
            Changes ? std::function<void()>([&F] { F = static_cast<T>(F + 1); }) : std::function<void()>()};
}
// Adding 1.5 leaves a changed fraction as well as a changed whole part, so a double that passed
// through an integer on its way to the host would be noticed.
inline FieldRef Real(const char* Name, double& F) {
    return {Name, [&F] { return json(F); }, [&F] { F += 1.5; }};
}
// The prefix makes the text eight characters longer and shifts the old content, so both a stale
// length and stale characters would show.
template <std::size_t N>
FieldRef Str(const char* Name, CountedString<N>& F) {
    return {Name, [&F] { return json(F.str()); }, [&F] { F.assign("changed " + F.str()); }};
}

// The record fields shared by the track, via, fill, arc, text and pad rows. The component row does
// not use it, because a component exchanges neither HostLong1 nor HostLong2.
std::vector<FieldRef> Head(TPCBObject& O) {
    return {Int("Flags", O.Flags),         Int("HostWord1", O.HostWord1), Int("Layer", O.Layer),
            Int("HostLong1", O.HostLong1), Int("HostByte1", O.HostByte1), Int("HostLong2", O.HostLong2),
            Int("X", O.X),                 Int("Y", O.Y),                 Int("BitField2", O.BitField2),
            Int("BitField3", O.BitField3)};
}

// Appends the extra fields to a copy of the list. The fold runs over the comma operator, so they
// are pushed from left to right in argument order.
template <typename... More>
std::vector<FieldRef> Plus(std::vector<FieldRef> V, More... M) {
    (V.push_back(M), ...);
    return V;
}

// One row of the table that drives the read, write and round-trip tests. Make and Fields must
// agree on the mirror class, because Fields casts down without a check.
struct KindCase {
    const char* Name;
    ObjectKind Kind;
    // Returns a new object that the caller owns; the tests put it straight into a unique_ptr to
    // TPCBObject.
    std::function<TPCBObject*(PcbHandle)> Make;
    std::function<std::vector<FieldRef>(TPCBObject&)> Fields;
    // Names of the host calls that one Sync makes, in order. The same list serves Read and Write,
    // since the direction travels as the first argument and not in the name.
    std::vector<std::string> Calls;
};

const std::vector<KindCase>& Kinds() {
    // Built on the first call and then shared by the tests. The lambdas capture nothing, so a row
    // carries no state from one mirror to the next.
    static const std::vector<KindCase> Cases = {
        {"track", ObjectKind::Track, [](PcbHandle H) { return new TPcbTrack(H); },
         [](TPCBObject& O) {
             // Valid only because Make in the same row created a TPcbTrack. A new row copied from
             // this one needs its class changed in both lambdas.
             auto& T = static_cast<TPcbTrack&>(O);
             return Plus(Head(T), Int("X2", T.X2), Int("Y2", T.Y2), Int("Width", T.Width),
                         Int("HostLong3", T.HostLong3), Int("HostLong4", T.HostLong4), Int("HostLong5", T.HostLong5));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryTrack"}},
        {"via", ObjectKind::Via, [](PcbHandle H) { return new TPcbVia(H); },
         [](TPCBObject& O) {
             auto& V = static_cast<TPcbVia&>(O);
             return Plus(Head(V), Int("Size", V.Size), Int("HoleSize", V.HoleSize), Int("StartLayer", V.StartLayer),
                         Int("EndLayer", V.EndLayer));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryVia"}},
        {"fill", ObjectKind::Fill, [](PcbHandle H) { return new TPcbFill(H); },
         [](TPCBObject& O) {
             auto& F = static_cast<TPcbFill&>(O);
             return Plus(Head(F), Int("X2", F.X2), Int("Y2", F.Y2), Int("HostLong3", F.HostLong3),
                         Real("Rotation", F.Rotation));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryFill"}},
        {"arc", ObjectKind::Arc, [](PcbHandle H) { return new TPcbArc(H); },
         [](TPCBObject& O) {
             auto& A = static_cast<TPcbArc&>(O);
             return Plus(Head(A), Int("Radius", A.Radius), Real("StartAngle", A.StartAngle),
                         Real("EndAngle", A.EndAngle), Int("LineWidth", A.LineWidth), Int("HostLong3", A.HostLong3));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryArc"}},
        {"text", ObjectKind::Text, [](PcbHandle H) { return new TPcbText(H); },
         [](TPCBObject& O) {
             auto& T = static_cast<TPcbText&>(O);
             // Toggled instead of raised by one, so a flag that reads 0 or 1 stays 0 or 1 after
             // the change: 1 becomes 0, not 2.
             FieldRef Mirrored{"Mirrored", [&T] { return json(T.Mirrored); }, [&T] { T.Mirrored ^= 1; }};
             return Plus(Head(T), Int("Height", T.Height), Int("HostLong6", T.HostLong6),
                         Real("Rotation", T.Rotation), Mirrored, Str("Text", T.Text), Int("Width", T.Width),
                         Int("HostLong4", T.HostLong4), Int("HostLong5", T.HostLong5));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryText"}},
        {"pad", ObjectKind::Pad, [](PcbHandle H) { return new TPcbPad(H); },
         [](TPCBObject& O) {
             auto& P = static_cast<TPcbPad&>(O);
             // StackMode is compared but left as read. Raising it could turn mode 1 into 2, and
             // Sync would then add 64 per-layer calls, so the four names in this row would no
             // longer match the log.
             return Plus(Head(P), Int("TopXSize", P.TopXSize), Int("TopYSize", P.TopYSize),
                         Int("MidXSize", P.MidXSize), Int("MidYSize", P.MidYSize), Int("BotXSize", P.BotXSize),
                         Int("BotYSize", P.BotYSize), Int("HoleSize", P.HoleSize), Int("TopShape", P.TopShape),
                         Int("MidShape", P.MidShape), Int("BotShape", P.BotShape), Str("Name", P.Name),
                         Int("HostByte2", P.HostByte2), Int("HostByte3", P.HostByte3), Real("Rotation", P.Rotation),
                         Int("StackMode", P.StackMode, false));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryPad", "PcbApi_QueryPadStackMode"}},
        {"component", ObjectKind::Component, [](PcbHandle H) { return new TPcbComponent(H); },
         [](TPCBObject& O) {
             auto& C = static_cast<TPcbComponent&>(O);
             // Lists its own fields instead of starting from Head. The two text handles are
             // compared but not changed, so the write test returns them to the host exactly as
             // they were read.
             return Plus(std::vector<FieldRef>{Int("BitField2", C.BitField2), Int("BitField3", C.BitField3),
                                               Int("ChannelOffset", C.ChannelOffset),
                                               Int("ComponentKind", C.ComponentKind), Int("Flags", C.Flags),
                                               Int("HostWord1", C.HostWord1), Int("Layer", C.Layer),
                                               Int("HostByte1", C.HostByte1),
                                               Int("NameTextHandle", C.NameTextHandle, false),
                                               Int("CommentTextHandle", C.CommentTextHandle, false)},
                         Str("Pattern", C.Pattern), Int("HostByte2", C.HostByte2), Int("HostByte3", C.HostByte3),
                         Int("X", C.X), Int("Y", C.Y), Int("HostLong6", C.HostLong6), Real("Rotation", C.Rotation),
                         Int("HostByte4", C.HostByte4), Int("HostLong7", C.HostLong7), Int("HostByte5", C.HostByte5),
                         Int("HostByte6", C.HostByte6), Int("HostByte7", C.HostByte7),
                         Str("SourceLink1", C.SourceLink1), Str("SourceLink2", C.SourceLink2),
                         Str("SourceLink3", C.SourceLink3), Str("SourceLink4", C.SourceLink4),
                         Str("SourceLink5", C.SourceLink5), Str("SourceLink6", C.SourceLink6),
                         Str("SourceLink7", C.SourceLink7));
         },
         {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryComponentChannelOffset",
          "PcbApi_QueryComponentKind", "PcbApi_QueryComponent", "PcbApi_QueryComponentEx",
          "PcbApi_QueryComponentSourceLinks"}},
    };
    return Cases;
}

// Checks a whole Sync sequence: same count, same order, and in every call the mode as first
// argument and the handle as second. It does not fit the per-layer pad calls, which take the
// handle first and no mode.
void ExpectCalls(const json& Log, const std::vector<std::string>& Names, int Mode, PcbHandle H, const char* Kind) {
    // The count comes first because the loop indexes the log by the expected names. A failed
    // ASSERT leaves only this helper; the calling test continues.
    ASSERT_EQ(Log.size(), Names.size()) << Kind << ": " << Log.dump();
    for (std::size_t I = 0; I < Names.size(); ++I) {
        EXPECT_EQ(Log[I]["name"], Names[I]) << Kind;
        EXPECT_EQ(Log[I]["args"][0], Mode) << Kind << " " << Names[I];
        EXPECT_EQ(Log[I]["args"][1], H) << Kind << " " << Names[I];
    }
}

TEST_F(Pcb, ReadTakesEveryFieldFromTheHostInOneSequenceOfCalls) {
    for (const KindCase& K : Kinds()) {
        const PcbHandle H = New(K.Kind);
        // Deletes the mirror through its base pointer at the end of the pass, so a kind that fails
        // an EXPECT does not leak its mirror.
        std::unique_ptr<TPCBObject> M(K.Make(H));
        // A marker the read must leave alone for the component. For the other kinds the read
        // replaces it, and HostLong1 is then compared with the host like the other fields in Head.
        M->HostLong1 = -77;  // the component never exchanges it
        // Drops whatever creating the object logged, so the comparison covers the calls of this
        // one Sync.
        Tamsek().ClearLog();
        EXPECT_EQ(M->Sync(Read), 0) << K.Name;
        ExpectCalls(Log(), K.Calls, Read, H, K.Name);
        const json F = Fields(H);
        // Compares by the host's field name. A value stored in the neighbouring mirror field fails
        // here, provided the host gave the two fields different values.
        for (const FieldRef& R : K.Fields(*M)) EXPECT_EQ(R.Get(), F[R.Name]) << K.Name << "." << R.Name;
        if (K.Kind == ObjectKind::Component) {
            EXPECT_EQ(M->HostLong1, -77);
        }
        // Both are set when the mirror is constructed and are not part of the exchange, so a read
        // must leave them as they were.
        EXPECT_EQ(M->Handle, H);
        EXPECT_EQ(M->Kind, K.Kind);
    }
}

TEST_F(Pcb, WriteSendsEveryFieldBack) {
    for (const KindCase& K : Kinds()) {
        const PcbHandle H = New(K.Kind);
        std::unique_ptr<TPCBObject> M(K.Make(H));
        // Fills the mirror from the host first, so the later changes are made to the host's own
        // values and a field that was not sent back stays visibly different.
        ASSERT_EQ(M->Sync(Read), 0);
        // The references point into *M. M is declared earlier and so destroyed later, which keeps
        // them valid for the whole pass.
        const std::vector<FieldRef> Refs = K.Fields(*M);
        for (const FieldRef& R : Refs)
            if (R.Change) R.Change();
        // Removes the calls of the preceding Read. Without this the log would hold both sequences
        // and the count would not match.
        Tamsek().ClearLog();
        EXPECT_EQ(M->Sync(Write), 0) << K.Name;
        ExpectCalls(Log(), K.Calls, Write, H, K.Name);
        const json F = Fields(H);
        // Runs over all the fields, including those without a Change, so a field meant to stay the
        // same must also arrive intact.
        for (const FieldRef& R : Refs) EXPECT_EQ(F[R.Name], R.Get()) << K.Name << "." << R.Name;
    }
}

TEST_F(Pcb, ReadThenWriteOfAnUnchangedMirrorLeavesTheHostObjectAsItWas) {
    for (const KindCase& K : Kinds()) {
        const PcbHandle H = New(K.Kind);
        // Mode 2 makes the pad exchange its layer table too, so the round trip also covers the
        // per-layer values.
        if (K.Kind == ObjectKind::Pad) Set(H, "StackMode", 2);
        // The full text of the object is the reference. It also catches a write that disturbs
        // something in the host object for which the mirror has no field.
        const std::string Before = Tamsek().objectJson(H);
        std::unique_ptr<TPCBObject> M(K.Make(H));
        EXPECT_EQ(M->Sync(Read), 0) << K.Name;
        EXPECT_EQ(M->Sync(Write), 0) << K.Name;
        EXPECT_EQ(Tamsek().objectJson(H), Before) << K.Name;
    }
}

TEST_F(Pcb, BaseSyncExchangesOnlyThePrimitiveRecord) {
    const PcbHandle H = New(ObjectKind::Track);
    // Built as the base class on purpose: Sync is then the base version, although the host object
    // is a track.
    TPCBObject O(H);
    // Markers. The primitive record carries no position, so both must still be there after the
    // read, while the other fields listed below are replaced.
    O.X = -5, O.Y = -6;
    Tamsek().ClearLog();
    EXPECT_EQ(O.Sync(Read), 0);
    ExpectCalls(Log(), {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryPrimitive"}, Read,
                H, "base");
    const json F = Fields(H);
    // QueryPrimitive takes HostLong2 before HostByte1.
    for (const FieldRef& R : {Int("Flags", O.Flags), Int("HostWord1", O.HostWord1), Int("Layer", O.Layer),
                              Int("HostLong1", O.HostLong1), Int("HostLong2", O.HostLong2),
                              Int("HostByte1", O.HostByte1), Int("BitField2", O.BitField2),
                              Int("BitField3", O.BitField3)})
        EXPECT_EQ(R.Get(), F[R.Name]) << R.Name;
    EXPECT_EQ(O.X, -5);
    EXPECT_EQ(O.Y, -6);
    // The base mirror does not take on the kind of the host object it reads.
    EXPECT_EQ(O.Kind, ObjectKind::None);
    EXPECT_EQ(O.Handle, H);
}

TEST_F(Pcb, SyncReturnsTheHostsFailure) {
    const PcbHandle H = New(ObjectKind::Via);
    Tamsek().SetFailure("PcbApi_QueryVia", 6);
    TPcbVia V(H);
    // The host's code comes back unchanged, not merely as some non-zero value. The bit-field calls
    // precede QueryVia, which is why the next check still finds one of them.
    EXPECT_EQ(V.Sync(Read), 6);
    EXPECT_EQ(Calls(State(false), "PcbApi_GetObjectBitField2"), 1);
    // A failure set on the host stays in force for later calls until it is cleared.
    Tamsek().ClearFailures();
}

// ---- flag bits ----------------------------------------------------------------------

TEST_F(Pcb, FlagSettersChangeTheirBitAndOnlyTwoWriteAtOnce) {
    enum Field { F, B3 };
    struct Row {
        const char* Name;
        void (TPCBObject::*Set)(bool);
        // Selects the word the setter works on: F for Flags, B3 for BitField3.
        Field Which;
        unsigned Mask;
        // True where the setter's argument has the opposite sense: passing true clears the bit and
        // passing false sets it.
        bool Inverted;
        // True for the setters that call Sync(Write) themselves. The others change only the mirror
        // and leave the sending to a later Sync.
        bool Writes;
    };
    const Row Rows[] = {
        {"SetFlagsBit4", &TPCBObject::SetFlagsBit4, F, 0x0010, false, false},
        {"SetFlagsBit3", &TPCBObject::SetFlagsBit3, F, 0x0008, false, true},
        {"SetFlagsBit8Clear", &TPCBObject::SetFlagsBit8Clear, F, 0x0100, true, true},
        {"SetBitField3Bits1And2", &TPCBObject::SetBitField3Bits1And2, B3, 0x0006, false, false},
        {"SetBitField3Bit1", &TPCBObject::SetBitField3Bit1, B3, 0x0002, false, false},
        {"SetBitField3Bit2", &TPCBObject::SetBitField3Bit2, B3, 0x0004, false, false},
        {"SetFlagsBit11", &TPCBObject::SetFlagsBit11, F, 0x0800, false, false},
        {"SetFlagsBit13", &TPCBObject::SetFlagsBit13, F, 0x2000, false, false},
        {"SetFlagsBit12", &TPCBObject::SetFlagsBit12, F, 0x1000, false, false},
        {"SetFlagsBit14", &TPCBObject::SetFlagsBit14, F, 0x4000, false, false},
        {"SetFlagsBit15", &TPCBObject::SetFlagsBit15, F, 0x8000, false, false},
    };
    const PcbHandle H = New(ObjectKind::Track);
    for (const Row& R : Rows) {
        for (bool Value : {true, false}) {
            TPCBObject O(H);
            // The word starts as the opposite of the argument, all zeros for true and all ones for
            // false, so any neighbouring bit the setter touches shows up.
            const std::uint16_t Start = Value ? 0x0000 : 0xFFFF;
            // A reference into the mirror, so the setter's effect can be read through Word after
            // the call.
            std::uint16_t& Word = R.Which == F ? O.Flags : O.BitField3;
            Word = Start;
            Tamsek().ClearLog();
            (O.*R.Set)(Value);
            const bool BitSet = Value != R.Inverted;
            // Worked example: SetBitField3Bits1And2(false) starts at 0xFFFF and gives 0xFFFF &
            // ~0x0006 = 0xFFF9; with true it starts at 0 and gives 0x0006. The cast returns the
            // wider result to 16 bits for the comparison.
            const std::uint16_t Expected =
                static_cast<std::uint16_t>(BitSet ? (Start | R.Mask) : (Start & ~R.Mask));
            EXPECT_EQ(Word, Expected) << R.Name << "(" << Value << ")";
            if (R.Writes) {
                // The mirror is a plain TPCBObject, so the write goes out through QueryPrimitive
                // even though the handle belongs to a track.
                ExpectCalls(Log(), {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryPrimitive"},
                            Write, H, R.Name);
            } else {
                EXPECT_TRUE(Log().empty()) << R.Name;
            }
        }
    }
}

TEST_F(Pcb, ImmediateFlagWritesGoThroughTheKindsOwnSync) {
    const PcbHandle H = New(ObjectKind::Track);
    TPcbTrack T(H);
    // An immediate write sends the whole record, not just the one bit. Reading first means the
    // remaining fields go back with the host's own values.
    ASSERT_EQ(T.Sync(Read), 0);
    Tamsek().ClearLog();
    // The argument is inverted in this setter: false sets bit 8, as the last check confirms with
    // 0x0100. The write goes out through QueryTrack, because the setter calls the Sync of the
    // object's real class.
    T.SetFlagsBit8Clear(false);
    ExpectCalls(Log(), {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryTrack"}, Write, H,
                "track");
    EXPECT_EQ(Fields(H)["Flags"], T.Flags);
    EXPECT_TRUE(T.Flags & 0x0100);
}

// ---- host actions -------------------------------------------------------------------

TEST_F(Pcb, HostActions) {
    const PcbHandle H = New(ObjectKind::Fill);
    TPcbFill Fill(H);
    // The stand-in's rectangle about the object's point has four distinct offsets,
    // so a value taken from the wrong place shows.
    const json F = Fields(H);
    // Taken from the host object, because the mirror is not synced in this test and the rectangle
    // is built by the host.
    const Coord X = F["X"], Y = F["Y"];
    Coord X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    Fill.GetBoundingRect(X1, Y1, X2, Y2);
    EXPECT_EQ(X1, X - 11);
    EXPECT_EQ(Y1, Y - 22);
    EXPECT_EQ(X2, X + 33);
    EXPECT_EQ(Y2, Y + 44);
    EXPECT_EQ(Fill.GetBoundsX1(), X - 11);
    EXPECT_EQ(Fill.GetBoundsY1(), Y - 22);
    EXPECT_EQ(Fill.GetBoundsX2(), X + 33);
    EXPECT_EQ(Fill.GetBoundsY2(), Y + 44);
    // One call from GetBoundingRect and one from each of the four single-value getters: nothing is
    // remembered between them, so asking for all four sides singly costs four host calls.
    EXPECT_EQ(Calls(State(false), "PcbApi_QueryObjectBoundingRectangle"), 5);

    // The host's result is turned into a bool: 0 means success and gives true, while the failure
    // code 3 below gives false.
    EXPECT_TRUE(Fill.ImportFromUser());
    Tamsek().SetFailure("PcbApi_QueryObjectImport_FromUser", 3);
    EXPECT_FALSE(Fill.ImportFromUser());
    Tamsek().ClearFailures();

    Tamsek().ClearLog();
    Fill.GraphicallyInvalidate();
    const json L = Log();
    ASSERT_EQ(L.size(), 1u);
    EXPECT_EQ(L[0]["name"], "PcbApi_QueryObjectGraphicallyInvalidate");
    EXPECT_EQ(L[0]["args"][0], H);
}

// ---- pad stack and per-layer table ----------------------------------------------------

void FillTables(TPcbPad& P, Coord Value) {
    // Fills the complete table, index 0 and MaxLayer included, so entries outside the exchanged
    // range can be checked as well. Value must fit a byte, because the shape table receives it
    // too.
    for (int L = 0; L <= MaxLayer; ++L) {
        P.XSizeOnLayer[L] = Value;
        P.YSizeOnLayer[L] = Value;
        P.ShapeOnLayer[L] = static_cast<std::uint8_t>(Value);
    }
}

TEST_F(Pcb, PadStackModesOtherThanTwoExchangeNoLayerTable) {
    for (int Mode : {0, 1}) {
        const PcbHandle H = New(ObjectKind::Pad);
        Set(H, "StackMode", Mode);
        TPcbPad P(H);
        // Deliberately the wrong mode in the mirror. Sync must decide by the mode just read from
        // the host; going by this old 2 would add the per-layer calls.
        P.StackMode = 2;
        FillTables(P, 99);
        Tamsek().ClearLog();
        EXPECT_EQ(P.Sync(Read), 0);
        ExpectCalls(Log(),
                    {"PcbApi_GetObjectBitField2", "PcbApi_GetObjectBitField3", "PcbApi_QueryPad",
                     "PcbApi_QueryPadStackMode"},
                    Read, H, "pad");
        EXPECT_EQ(P.StackMode, Mode);
        // The marker survives on all layers, which shows that no size was stored without a logged
        // call.
        for (int L = 0; L <= MaxLayer; ++L) EXPECT_EQ(P.XSizeOnLayer[L], 99) << L;
    }
}

TEST_F(Pcb, PadStackModeTwoReadsAndWritesSignalLayersInOrder) {
    const PcbHandle H = New(ObjectKind::Pad);
    Set(H, "StackMode", 2);
    TPcbPad P(H);
    FillTables(P, 99);
    Tamsek().ClearLog();
    ASSERT_EQ(P.Sync(Read), 0);
    json L = Log();
    // Four record calls, then a shape and a size call for each of the 32 signal layers.
    ASSERT_EQ(L.size(), 4u + 64u);
    for (int Layer = 1; Layer <= 32; ++Layer) {
        // Pairs start after the four record calls: layer 1 is at entries 4 and 5, layer 32 at 66
        // and 67.
        const json& Shape = L[4 + 2 * (Layer - 1)];
        const json& Size = L[5 + 2 * (Layer - 1)];
        EXPECT_EQ(Shape["name"], "PcbApi_QueryPadOrViaShapeOnLayer");
        EXPECT_EQ(Shape["args"], json::array({H, Layer}));
        EXPECT_EQ(Size["name"], "PcbApi_QueryPadOrViaSizeOnLayer");
        EXPECT_EQ(Size["args"], json::array({H, Layer}));
    }
    json F = Fields(H);
    for (int Layer = 0; Layer <= MaxLayer; ++Layer) {
        // Layer 0 and the layers above 32 are not exchanged, so there the mirror must keep its
        // marker 99.
        const bool Signal = Layer >= 1 && Layer <= 32;
        if (Signal) {
            EXPECT_EQ(P.ShapeOnLayer[Layer], F["ShapeOnLayer"][Layer]) << Layer;
            EXPECT_EQ(P.XSizeOnLayer[Layer], F["XSizeOnLayer"][Layer]) << Layer;
            EXPECT_EQ(P.YSizeOnLayer[Layer], F["YSizeOnLayer"][Layer]) << Layer;
        } else {
            EXPECT_EQ(P.XSizeOnLayer[Layer], 99) << Layer;
            EXPECT_EQ(P.ShapeOnLayer[Layer], 99) << Layer;
        }
    }

    for (int Layer = 1; Layer <= 32; ++Layer) {
        // Shapes cycle through 1 to 4 (layer 1 gives 2, layer 4 gives 1). The sizes differ by
        // layer and between X and Y, so a shifted layer or swapped axes cannot pass.
        P.ShapeOnLayer[Layer] = static_cast<std::uint8_t>(Layer % 4 + 1);
        P.XSizeOnLayer[Layer] = 1000 + Layer;
        P.YSizeOnLayer[Layer] = 2000 + Layer;
    }
    Tamsek().ClearLog();
    ASSERT_EQ(P.Sync(Write), 0);
    L = Log();
    ASSERT_EQ(L.size(), 4u + 64u);
    for (int Layer = 1; Layer <= 32; ++Layer) {
        const json& Shape = L[4 + 2 * (Layer - 1)];
        const json& Size = L[5 + 2 * (Layer - 1)];
        // Writing the table uses separate Set entries instead of a mode argument. Both sizes
        // travel in one call, X before Y.
        EXPECT_EQ(Shape["name"], "PcbApi_SetPadShapeOnLayer");
        EXPECT_EQ(Shape["args"], json::array({H, Layer, Layer % 4 + 1}));
        EXPECT_EQ(Size["name"], "PcbApi_SetPadSizeOnLayer");
        EXPECT_EQ(Size["args"], json::array({H, Layer, 1000 + Layer, 2000 + Layer}));
    }
    F = Fields(H);
    for (int Layer = 1; Layer <= 32; ++Layer) {
        EXPECT_EQ(F["ShapeOnLayer"][Layer], Layer % 4 + 1);
        EXPECT_EQ(F["XSizeOnLayer"][Layer], 1000 + Layer);
        EXPECT_EQ(F["YSizeOnLayer"][Layer], 2000 + Layer);
    }
}

TEST_F(Pcb, PadFailuresStopOrPassAsTheirCallDecides) {
    const PcbHandle H = New(ObjectKind::Pad);
    Set(H, "StackMode", 2);
    TPcbPad P(H);
    Tamsek().SetFailure("PcbApi_QueryPad", 7);
    EXPECT_EQ(P.Sync(Read), 7);
    // A failure of the main pad record ends Sync at once: neither the stack mode nor the table is
    // asked for.
    EXPECT_EQ(Calls(State(false), "PcbApi_QueryPadStackMode"), 0);
    Tamsek().ClearFailures();

    // A failing stack-mode or per-layer call is not reported.
    Tamsek().SetFailure("PcbApi_QueryPadOrViaSizeOnLayer", 4);
    EXPECT_EQ(P.Sync(Read), 0);
    // The loop goes through all 32 layers although every size call fails, so one bad layer does
    // not cost the shapes of the rest.
    EXPECT_EQ(Calls(State(false), "PcbApi_QueryPadOrViaShapeOnLayer"), 32);
    Tamsek().SetFailure("PcbApi_QueryPadStackMode", 5);
    EXPECT_EQ(P.Sync(Read), 0);
    Tamsek().ClearFailures();
}

struct PadOnLayer {
    Coord XSize, YSize, X, Y;
    double Rotation;
};

// A pad mirror whose host pad reports the given size on layer 5.
class PadLayer : public Pcb {
protected:
    // Must stay equal to the index written inside the field names in Make below.
    static constexpr PcbLayer L = 5;
    // Size goes to the host, while centre and rotation go only into the mirror. The geometry
    // methods combine the two: they ask the host for the size and take the rest from the mirror,
    // so no Sync is needed first.
    std::unique_ptr<TPcbPad> Make(const PadOnLayer& C) {
        const PcbHandle H = New(ObjectKind::Pad);
        Set(H, "XSizeOnLayer[5]", C.XSize);
        Set(H, "YSizeOnLayer[5]", C.YSize);
        auto P = std::make_unique<TPcbPad>(H);
        P->X = C.X, P->Y = C.Y, P->Rotation = C.Rotation;
        return P;
    }
};

TEST_F(PadLayer, CornersOfThePadOnALayer) {
    struct Case {
        const char* Name;
        PadOnLayer Pad;
        Coord Margin;
        // X and Y in turn for corners 1 to 4, in the same order as Ops. Before turning, the
        // corners are low X low Y, high X low Y, low X high Y, high X high Y.
        Coord Corners[8];
    };
    // Traced for "turned 90": the half sizes are 300 and 200, so corner 1 starts at (-300, -200)
    // and a quarter turn, (x, y) to (-y, x), gives (200, -300). In the zero-height row half of 5
    // is 2.5, which rounds to 2, and the 90 degrees are not applied.
    const Case Cases[] = {
        {"square", {600, 600, 0, 0, 0}, 0, {-300, -300, 300, -300, -300, 300, 300, 300}},
        {"square with margin", {600, 600, 0, 0, 0}, 10, {-310, -310, 310, -310, -310, 310, 310, 310}},
        {"turned 90", {600, 400, 0, 0, 90}, 0, {200, -300, 200, 300, -200, -300, -200, 300}},
        {"about its own centre", {600, 400, 1001, -7, 0}, 0, {701, -207, 1301, -207, 701, 193, 1301, 193}},
        {"zero size", {0, 0, 10, 20, 30}, 0, {10, 20, 10, 20, 10, 20, 10, 20}},
        {"zero height: halves round to even, not turned", {5, 0, 0, 3, 90}, 0, {-2, 3, 2, 3, -2, 3, 2, 3}},
    };
    Coord (TPcbPad::*const Ops[8])(PcbLayer, Coord) = {
        &TPcbPad::GetCorner1XOnLayer, &TPcbPad::GetCorner1YOnLayer, &TPcbPad::GetCorner2XOnLayer,
        &TPcbPad::GetCorner2YOnLayer, &TPcbPad::GetCorner3XOnLayer, &TPcbPad::GetCorner3YOnLayer,
        &TPcbPad::GetCorner4XOnLayer, &TPcbPad::GetCorner4YOnLayer};
    for (const Case& C : Cases) {
        auto P = Make(C.Pad);
        for (int I = 0; I < 8; ++I) EXPECT_EQ(((*P).*Ops[I])(L, C.Margin), C.Corners[I]) << C.Name << " value " << I;
    }
    // Every corner asks the host twice, X size first.
    auto P = Make({600, 600, 0, 0, 0});
    Tamsek().ClearLog();
    P->GetCorner3YOnLayer(L, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"PcbApi_QueryPadOrViaSizeOnLayer", "PcbApi_QueryPadOrViaSizeOnLayer"}));
}

TEST_F(PadLayer, CentreLineOfAnOblong) {
    struct Case {
        const char* Name;
        PadOnLayer Pad;
        // The centre line is shorter than the pad by its width, which leaves room for the rounded
        // ends.
        Coord Ends[4];  // X, Y, X2, Y2
    };
    // Half the difference of the sizes is the distance from the centre: (600 - 400) / 2 = 100, so
    // the wide pad runs from 10 - 100 = -90 to 110. The high pad begins at its upper end, Y 120.
    // In the last row (601 - 600) / 2 truncates to 0 and both ends fall on the centre.
    const Case Cases[] = {
        {"wide", {600, 400, 10, 20, 0}, {-90, 20, 110, 20}},
        {"wide turned 90", {600, 400, 10, 20, 90}, {10, -80, 10, 120}},
        {"high", {400, 600, 10, 20, 0}, {10, 120, 10, -80}},
        {"round", {500, 500, 10, 20, 45}, {10, 20, 10, 20}},
        {"halves truncate", {601, 600, 10, 20, 0}, {10, 20, 10, 20}},
    };
    for (const Case& C : Cases) {
        auto P = Make(C.Pad);
        EXPECT_EQ(P->GetXOnLayer(L), C.Ends[0]) << C.Name;
        EXPECT_EQ(P->GetYOnLayer(L), C.Ends[1]) << C.Name;
        EXPECT_EQ(P->GetX2OnLayer(L), C.Ends[2]) << C.Name;
        EXPECT_EQ(P->GetY2OnLayer(L), C.Ends[3]) << C.Name;
    }
}

TEST_F(PadLayer, SizesAndShapeAreAskedOnEveryCall) {
    auto P = Make({600, 400, 0, 0, 0});
    Set(P->Handle, "ShapeOnLayer[5]", 3);
    // The width is the smaller of the two sizes: 400 out of 600 by 400, and later 300 once X has
    // dropped to 300.
    EXPECT_EQ(P->GetWidthOnLayer(L), 400);
    EXPECT_EQ(P->GetXSizeOnLayer(L), 600);
    // The getters also store what they fetched in the mirror's table, so a question about a layer
    // changes the mirror without a Sync.
    EXPECT_EQ(P->YSizeOnLayer[L], 400);
    EXPECT_EQ(P->GetShapeOnLayer(L), 3);
    EXPECT_EQ(P->ShapeOnLayer[L], 3);
    // Changed only in the host. The next answer must follow it, which rules out serving the value
    // from the mirror's table.
    Set(P->Handle, "XSizeOnLayer[5]", 300);
    EXPECT_EQ(P->GetWidthOnLayer(L), 300);

    // A failed size query gives 0, and the corners grow from nothing.
    Tamsek().SetFailure("PcbApi_QueryPadOrViaSizeOnLayer", 2);
    EXPECT_EQ(P->GetXSizeOnLayer(L), 0);
    // With size 0 and the centre at 0, only the margin is left: -10 for the low corner and +10 for
    // the high one.
    EXPECT_EQ(P->GetCorner1XOnLayer(L, 10), -10);
    EXPECT_EQ(P->GetCorner4YOnLayer(L, 10), 10);
    Tamsek().SetFailure("PcbApi_QueryPadOrViaShapeOnLayer", 2);
    EXPECT_EQ(P->GetShapeOnLayer(L), 0);
    Tamsek().ClearFailures();

    // Past the last layer: 0, no host call.
    Tamsek().ClearLog();
    EXPECT_EQ(P->GetXSizeOnLayer(83), 0);
    EXPECT_EQ(P->GetShapeOnLayer(255), 0);
    // The layer check comes before the geometry: a corner worked out from size 0 and margin 5
    // would give 5 here, not 0.
    EXPECT_EQ(P->GetCorner2XOnLayer(200, 5), 0);
    EXPECT_EQ(P->GetY2OnLayer(83), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Pcb, ViaPerLayerQuestionsAskTheHostAndStoreNothing) {
    const PcbHandle H = New(ObjectKind::Via);
    // X and Y sizes differ, so the answer 500 shows that a via takes its size from X.
    Set(H, "XSizeOnLayer[3]", 500);
    Set(H, "YSizeOnLayer[3]", 700);
    Set(H, "ShapeOnLayer[3]", 2);
    TPcbVia V(H);
    // Markers: Size must survive the questions, and Layer 9 differs from the layer asked about, so
    // an answer for the via's own layer would not match.
    V.Size = 11;
    V.Layer = 9;
    EXPECT_EQ(V.GetSizeOnLayer(3), 500);
    EXPECT_EQ(V.GetShapeOnLayer(3), 2);
    EXPECT_EQ(V.Size, 11);
    Tamsek().SetFailure("PcbApi_QueryPadOrViaSizeOnLayer", 1);
    Tamsek().SetFailure("PcbApi_QueryPadOrViaShapeOnLayer", 1);
    EXPECT_EQ(V.GetSizeOnLayer(3), 0);
    EXPECT_EQ(V.GetShapeOnLayer(3), 0);
    Tamsek().ClearFailures();
}

// ---- component ------------------------------------------------------------------------

TEST_F(Pcb, ComponentSyncReportsOnlyTheMainRecord) {
    const PcbHandle H = New(ObjectKind::Component);
    TPcbComponent C(H);
    // These four calls carry side data. Their failures stay set for the rest of the test and must
    // not show in the result of Sync.
    for (const char* Name : {"PcbApi_QueryComponentChannelOffset", "PcbApi_QueryComponentKind",
                             "PcbApi_QueryComponentEx", "PcbApi_QueryComponentSourceLinks"})
        Tamsek().SetFailure(Name, 4);
    EXPECT_EQ(C.Sync(Read), 0);
    Tamsek().SetFailure("PcbApi_QueryComponent", 9);
    Tamsek().ClearLog();
    // Only the code from QueryComponent comes back: 9, not the 4 that the side calls return before
    // and after it.
    EXPECT_EQ(C.Sync(Write), 9);
    EXPECT_EQ(Names().size(), 7u);  // every call runs whatever an earlier one returned
    Tamsek().ClearFailures();
}

TEST_F(Pcb, ComponentAddMember) {
    Tamsek().OpenBoard("C:\\b.pcb");
    const PcbHandle H = New(ObjectKind::Component);
    const PcbHandle Track = New(ObjectKind::Track);
    TPcbComponent C(H);
    Tamsek().ClearLog();
    // A zero handle is turned down by the mirror itself with 1, before any host call.
    EXPECT_EQ(C.AddMember(0), 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(C.AddMember(Track), 0);
    const json L = Log();
    ASSERT_EQ(L.size(), 1u);
    EXPECT_EQ(L[0]["name"], "PcbApi_AddObjectToContainer");
    EXPECT_EQ(L[0]["args"], json::array({H, Track}));
    // Looks from the member's side: the track in the host now names the component as its one
    // container.
    EXPECT_EQ(json::parse(Tamsek().objectJson(Track))["containers"], json::array({H}));
    Tamsek().SetFailure("PcbApi_AddObjectToContainer", 8);
    // The host's code is passed on as it is, which keeps it distinct from the local answer 1 for a
    // zero handle.
    EXPECT_EQ(C.AddMember(New(ObjectKind::Track)), 8);
    Tamsek().ClearFailures();
}

}  // namespace
