// The mirrors of nets, classes, from-tos, coordinates, dimensions, polygons,
// outlines and rules, and the object factory.
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "AllocationSeam.h"
#include "HostFixture.h"
#include "pcb/Pcbclass.h"
#include "pcb/PcbOtherMirrors.h"

using namespace testhost;
using PCBProcs::CreateWrapperForHandle;
using PCBProcs::GetHandleText;

namespace {

// Registration is a side effect of this initializer, so it happens before the tests start.
// googletest takes ownership of the environment, and nothing here may delete it.
testing::Environment* const Env = testing::AddGlobalTestEnvironment(new HostEnvironment);

// Returns a copy, so the arguments stay valid after the snapshot that Entry belongs to is gone.
json Args(const json& Entry) { return Entry["args"]; }

// Calls of the log with the given name.
std::vector<json> CallsNamed(const json& S, const std::string& Name) {
    std::vector<json> R;
    for (const auto& E : S["log"])
        if (E["name"] == Name) R.push_back(E);
    return R;
}

template <typename T>
std::unique_ptr<T> Made(PcbHandle H) {
    std::unique_ptr<TPCBObject> O(CreateWrapperForHandle(H));
    T* Cast = dynamic_cast<T*>(O.get());
    if (Cast) O.release();
    return std::unique_ptr<T>(Cast);
}

class MirrorTest : public HostTest {};

}  // namespace

// ---------------------------------------------------------------- factory

TEST_F(MirrorTest, FactoryMakesTheKindsMirrorAndReadsItOnce) {
    struct Case {
        // Create and IdByte are separate so that a row can give a well-formed object an id of
        // another kind. The row {4, 0x10} makes a track and then has it report id 16, which shows
        // that the factory goes by the reported id.
        int Create;  // kind of the stand-in object
        int IdByte;
        const std::type_info* Class;  // null: no object
        ObjectKind Kind;
        const char* Query;
    };
    // The top bit of the id does not count: 0x81 gives an arc as 0x01 does, and 0x95 a board
    // outline as 0x15 does. What remains must still be a kind with a mirror, so 0x90 (0x10) and
    // 0xFF (0x7F) give none. The outline has a class of its own but is read through the polygon
    // query.
    const Case Cases[] = {
        {1, 0x01, &typeid(TPcbArc), ObjectKind::Arc, "PcbApi_QueryArc"},
        {1, 0x81, &typeid(TPcbArc), ObjectKind::Arc, "PcbApi_QueryArc"},
        {2, 0x02, &typeid(TPcbPad), ObjectKind::Pad, "PcbApi_QueryPad"},
        {3, 0x83, &typeid(TPcbVia), ObjectKind::Via, "PcbApi_QueryVia"},
        {4, 0x04, &typeid(TPcbTrack), ObjectKind::Track, "PcbApi_QueryTrack"},
        {5, 0x05, &typeid(TPcbText), ObjectKind::Text, "PcbApi_QueryText"},
        {6, 0x06, &typeid(TPcbFill), ObjectKind::Fill, "PcbApi_QueryFill"},
        {7, 0x07, &typeid(TPcbFromTo), ObjectKind::FromTo, "PcbApi_QueryFromTo"},
        {8, 0x08, &typeid(TPcbNet), ObjectKind::Net, "PcbApi_QueryNet"},
        {9, 0x89, &typeid(TPcbComponent), ObjectKind::Component, "PcbApi_QueryComponent"},
        {10, 0x0A, &typeid(TPcbPolygon), ObjectKind::Polygon, "PcbApi_QueryPolygon"},
        {11, 0x0B, &typeid(TPcbDimension), ObjectKind::Dimension, "PcbApi_QueryDimension"},
        {12, 0x0C, &typeid(TPcbCoordinate), ObjectKind::Coordinate, "PcbApi_QueryCoordinate"},
        {13, 0x0D, &typeid(TPCBObjectClass), ObjectKind::Class, "PcbApi_QueryClass"},
        {14, 0x0E, &typeid(TPcbRule), ObjectKind::Rule, "PcbApi_QueryRule"},
        {15, 0x0F, &typeid(TPcbManualFromTo), ObjectKind::ManualFromTo, "PcbApi_QueryManualFromTo"},
        {21, 0x15, &typeid(TPcbBoardOutline), ObjectKind::BoardOutline, "PcbApi_QueryPolygon"},
        {21, 0x95, &typeid(TPcbBoardOutline), ObjectKind::BoardOutline, "PcbApi_QueryPolygon"},
        {4, 0x00, nullptr, ObjectKind::None, nullptr},
        {4, 0x10, nullptr, ObjectKind::None, nullptr},
        {4, 0x90, nullptr, ObjectKind::None, nullptr},
        {4, 0x14, nullptr, ObjectKind::None, nullptr},
        {4, 0x16, nullptr, ObjectKind::None, nullptr},
        {4, 0x7F, nullptr, ObjectKind::None, nullptr},
        {4, 0xFF, nullptr, ObjectKind::None, nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("id " + std::to_string(C.IdByte));
        Restart();
        const PcbHandle H = Tamsek().NewObject(static_cast<std::uint8_t>(C.Create));
        Set(H, "IdByte", C.IdByte);
        // The checks below address the log by position, so whatever the set-up logged has to go
        // first.
        ClearLog();

        std::unique_ptr<TPCBObject> O(CreateWrapperForHandle(H));

        const json S = State();
        ASSERT_GE(S["log"].size(), 1u);
        EXPECT_EQ(S["log"][0]["name"], "PcbApi_GetObjectIdFromObjectHandle");
        // For an id without a mirror, the id lookup must be the one call made: the factory decides
        // before it reads anything else from the object.
        if (!C.Class) {
            EXPECT_EQ(O, nullptr);
            EXPECT_EQ(S["log"].size(), 1u);
            continue;
        }
        ASSERT_NE(O, nullptr);
        EXPECT_EQ(typeid(*O), *C.Class);
        EXPECT_EQ(O->Kind, C.Kind);
        EXPECT_EQ(O->Handle, H);
        // Read once, with mode 1, before it is handed out.
        ASSERT_GE(S["log"].size(), 4u);
        EXPECT_EQ(S["log"][1]["name"], "PcbApi_GetObjectBitField2");
        EXPECT_EQ(S["log"][2]["name"], "PcbApi_GetObjectBitField3");
        for (int I = 1; I <= 2; ++I) EXPECT_EQ(Args(S["log"][I]), (json{1, H})) << I;
        // A mirror that was read twice would show the same values, so only the number of calls can
        // prove the single read.
        EXPECT_EQ(Calls(S, "PcbApi_GetObjectBitField2"), 1);
        std::vector<json> Query = CallsNamed(S, C.Query);
        ASSERT_EQ(Query.size(), 1u);
        EXPECT_EQ(Args(Query[0]), (json{1, H}));
        EXPECT_EQ(O->BitField3, Fields(H)["BitField3"]);
        EXPECT_TRUE(S["violations"].empty()) << S["violations"].dump();
    }
}

TEST_F(MirrorTest, FactoryFreesTheMirrorWhenItsReadThrows) {
    // The members matter here: storing the first name is an allocation that happens inside the
    // read, when the mirror already exists but the caller does not own it yet.
    const PcbHandle H = Tamsek().NewObject(13);  // the host's class has two members
    ClearLog();
    // Recording starts after the host object is made, so allocation 1 is the factory's own first
    // one. An allocation added before the mirror, or between it and the first name, shifts the
    // numbers and needs a new value below.
    allocseam::Recording Allocations;
    Allocations.FailAllocation(2);  // 1: the mirror; 2: room for the first member name
    EXPECT_THROW(CreateWrapperForHandle(H), std::bad_alloc);
    // The count includes the allocation that failed. Exactly 2 shows that the failure struck
    // inside the read and that nothing was allocated after it.
    EXPECT_EQ(Allocations.Allocations(), 2u);
    EXPECT_EQ(Allocations.LiveCount(), 0u) << "the mirror leaked";
}

TEST_F(MirrorTest, HandleText) {
    const PcbHandle Text = Tamsek().NewObject(5);
    Set(Text, "Text", "R17");
    const PcbHandle Track = Tamsek().NewObject(4);
    // An otherwise normal track that reports id 16, a kind for which the factory makes no mirror.
    // GetHandleText has to answer with an empty text for it.
    const PcbHandle Odd = Tamsek().NewObject(4);
    Set(Odd, "IdByte", 16);
    ClearLog();

    // Handle 0 is answered without asking the host, which the empty log on the next line proves.
    EXPECT_TRUE(GetHandleText(0).empty());
    EXPECT_TRUE(State()["log"].empty());

    EXPECT_EQ(GetHandleText(Text), "R17");
    EXPECT_TRUE(GetHandleText(Track).empty());
    EXPECT_TRUE(GetHandleText(Odd).empty());
}

TEST_F(MirrorTest, ComponentNameIsItsDesignatorText) {
    // Handle 0 and no Sync, so there is no name text to ask for. GetName must then return an empty
    // text without a call to the host.
    TPcbComponent Bare(0);
    ClearLog();
    EXPECT_TRUE(Bare.GetName().empty());
    EXPECT_TRUE(State()["log"].empty());

    Tamsek().SetComponentTexts(1);
    const PcbHandle H = Tamsek().NewObject(9);
    const json F = Fields(H);
    const PcbHandle NameText = F["NameTextHandle"];
    ASSERT_NE(NameText, 0u);
    Set(NameText, "Text", "U5");
    TPcbComponent Component(H);
    Component.Sync(Read);
    // GetName depends on this handle, which Sync fills in. If the two differ, the text checks
    // below would say nothing about the lookup.
    ASSERT_EQ(Component.NameTextHandle, NameText);
    EXPECT_EQ(Component.GetName(), "U5");
    Set(NameText, "Text", "U6");
    EXPECT_EQ(Component.GetName(), "U6");  // asks the host every time
}

// ---------------------------------------------------------------- construction

// The class's own HostByte3, for the classes that have one.
template <typename T>
std::function<int(TPCBObject&)> HostByte3Of() {
    // The static_cast is unchecked and valid only if O really is a T, so each row of the table
    // below must name the same class here as in its Make. Going through T reads the class's own
    // field and not a base accessor.
    return [](TPCBObject& O) { return static_cast<T&>(O).HostByte3; };
}

TEST_F(MirrorTest, ConstructorsSetTheirKindAndNamedValuesOnly) {
    struct Case {
        const char* What;
        // Returns a new object that the caller owns; the loop puts it into a unique_ptr at once.
        std::function<TPCBObject*()> Make;
        ObjectKind Kind;
        std::uint16_t HostWord1;
        std::function<int(TPCBObject&)> OwnHostByte3;  // empty: the class has none
        int HostByte3;
    };
    // The dimension is the one class here whose HostByte3 starts at 8 instead of 0. A nullptr in
    // the fifth column becomes an empty std::function, which tests false in the loop and so skips
    // the check.
    const Case Cases[] = {
        {"net", [] { return new TPcbNet(7); }, ObjectKind::Net, 0, HostByte3Of<TPcbNet>(), 0},
        {"class", [] { return new TPCBObjectClass(7); }, ObjectKind::Class, 0, HostByte3Of<TPCBObjectClass>(), 0},
        {"from-to", [] { return new TPcbFromTo(7); }, ObjectKind::FromTo, 0, HostByte3Of<TPcbFromTo>(), 0},
        {"manual from-to", [] { return new TPcbManualFromTo(7); }, ObjectKind::ManualFromTo, 0, nullptr, 0},
        {"coordinate", [] { return new TPcbCoordinate(7); }, ObjectKind::Coordinate, 0, nullptr, 0},
        {"dimension", [] { return new TPcbDimension(7); }, ObjectKind::Dimension, 0, HostByte3Of<TPcbDimension>(), 8},
        {"polygon", [] { return new TPcbPolygon(7); }, ObjectKind::Polygon, 0, HostByte3Of<TPcbPolygon>(), 0},
        {"outline", [] { return new TPcbBoardOutline(7); }, ObjectKind::BoardOutline, 0,
         HostByte3Of<TPcbBoardOutline>(), 0},
        {"rule", [] { return new TPcbRule(7); }, ObjectKind::Rule, 0, HostByte3Of<TPcbRule>(), 0},
    };
    ClearLog();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        std::unique_ptr<TPCBObject> O(C.Make());
        EXPECT_EQ(O->Handle, 7u);
        EXPECT_EQ(O->Kind, C.Kind);
        EXPECT_EQ(O->HostWord1, C.HostWord1);
        if (C.OwnHostByte3) {
            EXPECT_EQ(C.OwnHostByte3(*O), C.HostByte3);
        }
        // The OR is 0 only if each of the six fields is 0, since a bit set in one of them
        // survives: Flags = 4 with the rest 0 gives 4. A failure therefore does not tell which
        // field was set.
        EXPECT_EQ(O->X | O->Y | O->Flags | O->Layer | O->HostLong1 | O->BitField3, 0);
    }
    EXPECT_EQ(TPcbDimension(7).HostByte3, 8);
    EXPECT_EQ(TPcbDimension(7).ReferenceCount, 0);
    EXPECT_TRUE(TPCBObjectClass(7).Members.empty());
    // The outline must stay derived from the polygon, so that code which looks for a polygon by
    // dynamic_cast finds outlines too.
    EXPECT_EQ(dynamic_cast<TPcbPolygon*>(std::make_unique<TPcbBoardOutline>(1).get()) != nullptr,
              true);
    EXPECT_TRUE(State()["log"].empty());
}

TEST_F(MirrorTest, AccessorsStoreWithoutCalling) {
    ClearLog();
    TPcbFromTo FromTo(3);
    FromTo.SetX2(-5);
    FromTo.SetY2(12345);
    FromTo.SetHostByte2(200);
    FromTo.SetHostByte3(9);
    // Values are stored through the derived class and read back through the base, so the base's
    // getters have to reach the fields that TPcbFromTo declares.
    TPCBObject& Base = FromTo;
    EXPECT_EQ(Base.GetX2(), -5);
    EXPECT_EQ(Base.GetY2(), 12345);
    EXPECT_EQ(Base.GetHostByte2(), 200);
    EXPECT_EQ(Base.GetHostByte3(), 9);
    EXPECT_EQ(FromTo.X2, -5);

    TPcbNet Net(3);
    Net.Name.assign("GND");
    EXPECT_EQ(static_cast<TPCBObject&>(Net).GetName(), "GND");
    TPCBObjectClass Class(3);
    Class.Name.assign("Power");
    // Name holds "Power", yet GetName on a class answers with an empty text. The net above does
    // return its Name, and the rule below does not return its HostString1.
    EXPECT_TRUE(static_cast<TPCBObject&>(Class).GetName().empty());
    TPcbRule Rule(3);
    Rule.HostString1.assign("x");
    EXPECT_TRUE(static_cast<TPCBObject&>(Rule).GetName().empty());
    EXPECT_TRUE(State()["log"].empty());
}

// ---------------------------------------------------------------- exchanges

// Each mirror read from a stand-in object whose fields all differ: a swapped or
// missing parameter leaves a field with another field's value.
TEST_F(MirrorTest, ReadTakesEveryFieldFromItsOwnParameter) {
    using Check = std::function<void(TPCBObject&, const json&)>;
    struct Case {
        const char* What;
        // Serves both as the kind of object to create and as the id byte it reports, so the
        // factory picks the matching mirror.
        int Kind;
        Check Compare;
    };
    const Case Cases[] = {
        {"net", 8,
         [](TPCBObject& O, const json& F) {
             // A dynamic_cast to a reference throws std::bad_cast if the factory made another
             // class, so a wrong mirror fails the test before its fields are compared. The other
             // rows rely on the same cast.
             auto& N = dynamic_cast<TPcbNet&>(O);
             EXPECT_EQ(N.HostWord1, F["HostWord1"]);
             EXPECT_EQ(N.Name.str(), F["Name"]);
             EXPECT_EQ(N.HostByte2, F["HostByte2"]);
             EXPECT_EQ(N.HostByte3, F["HostByte3"]);
             // The net's read does not fill Flags, so it must still hold the 0 from the
             // constructor. The zero checks in the polygon and rule rows work the same way.
             EXPECT_EQ(N.Flags, 0);
         }},
        {"from-to", 7,
         [](TPCBObject& O, const json& F) {
             auto& T = dynamic_cast<TPcbFromTo&>(O);
             EXPECT_EQ(T.HostWord1, F["HostWord1"]);
             EXPECT_EQ(T.X, F["X"]);
             EXPECT_EQ(T.Y, F["Y"]);
             EXPECT_EQ(T.HostByte2, F["HostByte2"]);
             EXPECT_EQ(T.X2, F["X2"]);
             EXPECT_EQ(T.Y2, F["Y2"]);
             EXPECT_EQ(T.HostByte3, F["HostByte3"]);
             EXPECT_EQ(T.HostLong1, F["HostLong1"]);
         }},
        {"manual from-to", 15,
         [](TPCBObject& O, const json& F) {
             auto& T = dynamic_cast<TPcbManualFromTo&>(O);
             EXPECT_EQ(T.HostWord1, F["HostWord1"]);
             EXPECT_EQ(T.HostString1.str(), F["HostString1"]);
             EXPECT_EQ(T.HostString2.str(), F["HostString2"]);
             EXPECT_EQ(T.HostString3.str(), F["HostString3"]);
             EXPECT_EQ(T.HostLong6, F["HostLong6"]);
         }},
        {"coordinate", 12,
         [](TPCBObject& O, const json& F) {
             auto& C = dynamic_cast<TPcbCoordinate&>(O);
             EXPECT_EQ(C.Flags, F["Flags"]);
             EXPECT_EQ(C.HostWord1, F["HostWord1"]);
             EXPECT_EQ(C.HostByte1, F["HostByte1"]);
             EXPECT_EQ(C.X, F["X"]);
             EXPECT_EQ(C.Y, F["Y"]);
             EXPECT_EQ(C.Layer, F["Layer"]);
             EXPECT_EQ(C.HostLong6, F["HostLong6"]);
             EXPECT_EQ(C.HostLong11, F["HostLong11"]);
         }},
        {"dimension", 11,
         [](TPCBObject& O, const json& F) {
             auto& D = dynamic_cast<TPcbDimension&>(O);
             EXPECT_EQ(D.Flags, F["Flags"]);
             EXPECT_EQ(D.HostByte1, F["HostByte1"]);
             EXPECT_EQ(D.X, F["X"]);
             EXPECT_EQ(D.HostLong7, F["HostLong7"]);
             EXPECT_EQ(D.Layer, F["Layer"]);
             EXPECT_EQ(D.HostLong8, F["HostLong8"]);
             EXPECT_EQ(D.HostLong12, F["HostLong12"]);
             EXPECT_EQ(D.HostByte2, F["HostByte2"]);
             EXPECT_EQ(D.HostByte3, F["HostByte3"]);
             EXPECT_EQ(D.HostLong13, F["HostLong13"]);
             EXPECT_EQ(D.HostLong15, F["HostLong15"]);
             EXPECT_EQ(D.HostByte4, F["HostByte4"]);
             EXPECT_EQ(D.HostString1.str(), F["HostString1"]);
             EXPECT_EQ(D.HostByte5, F["HostByte5"]);
             EXPECT_EQ(D.HostString3.str(), F["HostString3"]);
             // Compared as the hex text of eight bytes, so the match has to be exact and no
             // floating-point tolerance comes into it.
             EXPECT_EQ(Hex(D.HostReal1, 8), F["HostReal1"]);
             EXPECT_EQ(D.HostLong18, F["HostLong18"]);
             EXPECT_EQ(D.HostByte6, F["HostByte6"]);
             EXPECT_EQ(D.HostLong23, F["HostLong23"]);
             EXPECT_EQ(D.ReferenceCount, F["ReferenceCount"]);
             const json& R = F["References"];
             // This guards the index on the next line. An ASSERT returns only from this lambda,
             // and the loop then goes on to the next row. Entry 1 is compared rather than entry 0
             // so that a wrong index or stride would show.
             ASSERT_EQ(R.size(), 2u);
             EXPECT_EQ(R[1], (json{D.References[1].Long1, D.References[1].Long2,
                                   D.References[1].Long3, D.References[1].Long4}));
         }},
        {"polygon", 10,
         [](TPCBObject& O, const json& F) {
             auto& P = dynamic_cast<TPcbPolygon&>(O);
             EXPECT_EQ(P.Flags, F["Flags"]);
             EXPECT_EQ(P.Layer, F["Layer"]);
             EXPECT_EQ(P.HostLong1, F["HostLong1"]);
             EXPECT_EQ(P.HostByte1, F["HostByte1"]);
             EXPECT_EQ(P.HostByte2, F["HostByte2"]);
             EXPECT_EQ(P.HostByte4, F["HostByte4"]);
             EXPECT_EQ(P.HostLong7, F["HostLong7"]);
             EXPECT_EQ(P.HostByte5, F["HostByte5"]);
             EXPECT_EQ(P.HostByte6, F["HostByte6"]);
             EXPECT_EQ(P.HostLong8, F["HostLong8"]);
             EXPECT_EQ(P.HostByte7, F["HostByte7"]);
             EXPECT_EQ(P.HostLong9, F["HostLong9"]);
             EXPECT_EQ(Hex(P.HostBlock, TPcbPolygon::HostBlockSize), F["HostBlock"]);
             EXPECT_EQ(P.X, 0);
             EXPECT_EQ(P.HostLong2, 0);
         }},
        {"outline", 21,
         [](TPCBObject& O, const json& F) {
             // Two fields are enough here: the outline is a polygon read through the same query,
             // and the polygon row compares the rest.
             auto& P = dynamic_cast<TPcbBoardOutline&>(O);
             EXPECT_EQ(P.HostLong9, F["HostLong9"]);
             EXPECT_EQ(Hex(P.HostBlock, TPcbPolygon::HostBlockSize), F["HostBlock"]);
         }},
        {"rule", 14,
         [](TPCBObject& O, const json& F) {
             auto& R = dynamic_cast<TPcbRule&>(O);
             EXPECT_EQ(R.HostByte2, F["HostByte2"]);
             EXPECT_EQ(R.HostByte8, F["HostByte8"]);
             EXPECT_EQ(R.HostString1.str(), F["HostString1"]);
             EXPECT_EQ(R.HostString4.str(), F["HostString4"]);
             EXPECT_EQ(R.HostByte9, F["HostByte9"]);
             EXPECT_EQ(R.HostByte10, F["HostByte10"]);
             EXPECT_EQ(R.HostLong6, F["HostLong6"]);
             EXPECT_EQ(R.HostLong9, F["HostLong9"]);
             EXPECT_EQ(R.HostString5.str(), F["HostString5"]);
             EXPECT_EQ(R.HostString10.str(), F["HostString10"]);
             EXPECT_EQ(R.HostWord1, 0);
         }},
        {"class", 13,
         [](TPCBObject& O, const json& F) {
             auto& C = dynamic_cast<TPCBObjectClass&>(O);
             EXPECT_EQ(C.HostWord1, F["HostWord1"]);
             EXPECT_EQ(C.HostByte2, F["HostByte2"]);
             EXPECT_EQ(C.HostByte3, F["HostByte3"]);
             EXPECT_EQ(C.Name.str(), F["Name"]);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Restart();
        const PcbHandle H = Tamsek().NewObject(static_cast<std::uint8_t>(C.Kind));
        Set(H, "IdByte", C.Kind);
        std::unique_ptr<TPCBObject> O(CreateWrapperForHandle(H));
        ASSERT_NE(O, nullptr);
        const json F = Fields(H);
        EXPECT_EQ(O->BitField2, F["BitField2"]);
        EXPECT_EQ(O->BitField3, F["BitField3"]);
        C.Compare(*O, F);
    }
}

TEST_F(MirrorTest, WriteSendsChangedFieldsBack) {
    const PcbHandle H = Tamsek().NewObject(14);
    TPcbRule Rule(H);
    // Read first, so that the fields the test leaves alone hold the host's own values when the
    // write sends the whole record back.
    Rule.Sync(Read);
    Rule.HostByte2 = 99;
    Rule.HostString10.assign("changed");
    Rule.BitField2 = 0x41;
    ClearLog();
    EXPECT_EQ(Rule.Sync(Write), 0);
    const json F = Fields(H);
    EXPECT_EQ(F["HostByte2"], 99);
    EXPECT_EQ(F["HostString10"], "changed");
    EXPECT_EQ(F["BitField2"], 0x41);
    // The mode is the first argument of each logged call and is 0 for a write. The log was cleared
    // after the read above, whose calls carry 1 and would fail this check.
    for (const auto& E : State()["log"]) EXPECT_EQ(E["args"][0], 0) << E["name"];
}

// ---------------------------------------------------------------- class members

TEST_F(MirrorTest, ClassReadAppendsMembers) {
    const PcbHandle H = Tamsek().NewObject(13);
    Set(H, "Members", json{"A", "B"});
    TPCBObjectClass Class(H);
    ClearLog();

    // The 1 is the host's answer to the request past the last member, which Sync passes on. For a
    // class read it therefore marks the normal end of the list and not a failure.
    EXPECT_EQ(Class.Sync(Read), 1);
    EXPECT_EQ(Class.Members, (std::vector<std::string>{"A", "B"}));
    const json S = State();
    std::vector<json> Gets = CallsNamed(S, "PcbApi_GetMemberFromClassAt");
    // Two members take three requests: indexes 0 and 1 succeed, and index 2 is refused, which ends
    // the loop. The read does not ask for a count beforehand.
    ASSERT_EQ(Gets.size(), 3u);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Args(Gets[I]), (json{H, I}));
    EXPECT_EQ(Calls(S, "PcbApi_RemoveAllMembersFromClass"), 0);

    // Members is not cleared by a read, so a second one leaves each name twice. A caller that
    // wants just the host's current list has to empty Members before it syncs.
    EXPECT_EQ(Class.Sync(Read), 1);
    EXPECT_EQ(Class.Members, (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(MirrorTest, ClassReadStopsAtTheFirstFailureAndReturnsIt) {
    struct Case {
        const char* What;
        // Counts from 1. With 2, read 1 delivers "A" and read 2 answers 5, so Sync returns 5 with
        // one member after two reads. In the last row read 3 answers 1 although the host still has
        // "C", and the result looks just like the end of a shorter list.
        int FailingRead;  // 0: every read of a member fails
        std::int32_t Answer;
        std::vector<std::string> Members;
        int Reads;
    };
    const Case Cases[] = {
        {"a host that answers 2 for ever", 0, 2, {}, 1},
        {"a host that answers -1 for ever", 0, -1, {}, 1},
        {"a failure after the first member", 2, 5, {"A"}, 2},
        {"no member past the last", 3, 1, {"A", "B"}, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Restart();
        const PcbHandle H = Tamsek().NewObject(13);
        Set(H, "Members", json{"A", "B", "C"});
        if (C.FailingRead) Tamsek().SetFailureAt("PcbApi_GetMemberFromClassAt", C.FailingRead, C.Answer);
        else Tamsek().SetFailure("PcbApi_GetMemberFromClassAt", C.Answer);
        TPCBObjectClass Class(H);
        ClearLog();
        // Declared outside the block so that the checks below, which allocate, run after the
        // Recording with its memory limit is gone.
        std::int32_t R = 0;
        {
            // A read that kept going would fill memory: here it runs out at 1 MB.
            allocseam::Recording Allocations;
            Allocations.FailBeyond(1 << 20);
            EXPECT_NO_THROW(R = Class.Sync(Read));
        }
        EXPECT_EQ(R, C.Answer);
        EXPECT_EQ(Class.Members, C.Members);
        EXPECT_EQ(Calls(State(), "PcbApi_GetMemberFromClassAt"), C.Reads);
    }
}

TEST_F(MirrorTest, ClassWriteReplacesTheHostMembers) {
    struct Case {
        SyncMode Mode;
        std::vector<std::string> Members;
        json HostAfter;
    };
    const std::string Long(300, 'x');
    // An empty list empties the host's class, and duplicates go across as they are, in order.
    // Modes 0 and 2 both write, although the mode itself is passed on unchanged.
    const Case Cases[] = {
        {0, {}, json::array()},
        {0, {"P", "Q", "P"}, json{"P", "Q", "P"}},
        {2, {"Z"}, json{"Z"}},
        {2, {Long, "B"}, json{Long.substr(0, 255), "B"}},  // cut to the field
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + "/" + std::to_string(C.Members.size()));
        Restart();
        const PcbHandle H = Tamsek().NewObject(13);
        TPCBObjectClass Class(H);
        // This fills Members from the host, and the assignment below replaces them all. The host's
        // old names must not turn up in HostAfter.
        Class.Sync(Read);
        Class.Members = C.Members;
        ClearLog();

        EXPECT_EQ(Class.Sync(C.Mode), 0);

        const json S = State();
        EXPECT_EQ(Fields(H)["Members"], C.HostAfter);
        EXPECT_EQ(Args(CallsNamed(S, "PcbApi_QueryClass").at(0)), (json{C.Mode, H}));
        // Every call of the exchange gets the mode as given, 2 included.
        EXPECT_EQ(Args(CallsNamed(S, "PcbApi_GetObjectBitField2").at(0)), (json{C.Mode, H}));
        EXPECT_EQ(Args(CallsNamed(S, "PcbApi_GetObjectBitField3").at(0)), (json{C.Mode, H}));
        // A write clears the host's list once and then adds the members one by one. Without the
        // removal the host would keep its old names in front of the new ones.
        EXPECT_EQ(Calls(S, "PcbApi_RemoveAllMembersFromClass"), 1);
        EXPECT_EQ(Calls(S, "PcbApi_AddMemberToClass"), static_cast<int>(C.Members.size()));
        EXPECT_EQ(Calls(S, "PcbApi_GetMemberFromClassAt"), 0);
        EXPECT_TRUE(S["violations"].empty()) << S["violations"].dump();
    }
}

TEST_F(MirrorTest, ClassWriteReturnsTheLastListCallsResult) {
    struct Case {
        std::vector<std::string> Members;
        int FailingAdd;  // the add that answers 9; the others succeed
        std::int32_t Expected;
    };
    // Each list call's answer replaces the one before it. With {"A", "B"} and add 1 failing, the
    // answers are 7 from the remove, 9 and 0, so Sync returns 0. A failure reaches the caller only
    // if it comes from the last call.
    const Case Cases[] = {
        {{}, 0, 7},             // the remove's result
        {{"A"}, 1, 9},
        {{"A", "B"}, 1, 0},     // the second add's result, not the first's
        {{"A", "B"}, 2, 9},
        {{"A", "B", "C"}, 2, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Members.size()) + " members, add " + std::to_string(C.FailingAdd) + " fails");
        Restart();
        const PcbHandle H = Tamsek().NewObject(13);
        Tamsek().SetFailure("PcbApi_QueryClass", 5);  // dropped
        Tamsek().SetFailure("PcbApi_RemoveAllMembersFromClass", 7);
        if (C.FailingAdd) Tamsek().SetFailureAt("PcbApi_AddMemberToClass", C.FailingAdd, 9);
        TPCBObjectClass Class(H);
        Class.Members = C.Members;
        EXPECT_EQ(Class.Sync(Write), C.Expected);
    }
}

// ---------------------------------------------------------------- dimension

TEST_F(MirrorTest, DimensionExchangesAtMost200References) {
    struct Case {
        std::int32_t HostCount;
        int ExpectedCalls;
    };
    // Covers none, a few, exactly the limit, above it and a negative count. A host count of 250
    // gives 200 calls with indexes 0 to 199, while -4 gives none.
    for (const Case C : {Case{0, 0}, Case{3, 3}, Case{200, 200}, Case{250, 200}, Case{-4, 0}}) {
        SCOPED_TRACE(C.HostCount);
        Restart();
        const PcbHandle H = Tamsek().NewObject(11);
        Set(H, "ReferenceCount", C.HostCount);
        // Entry 2 exists only if the count is at least 3. In the row with 3 it is the last one, so
        // the loop's upper end is checked as well.
        if (C.HostCount > 2) Set(H, "References[2]", json{11, 22, 33, 44});
        TPcbDimension Dimension(H);
        ClearLog();

        Dimension.Sync(Read);

        const json S = State();
        std::vector<json> At = CallsNamed(S, "PcbApi_References_At");
        ASSERT_EQ(static_cast<int>(At.size()), C.ExpectedCalls);
        // ASSERT instead of EXPECT, so that a wrong index stops the test at once and does not
        // report up to 200 failures.
        for (int I = 0; I < C.ExpectedCalls; ++I) ASSERT_EQ(Args(At[I]), (json{1, H, I}));
        EXPECT_EQ(Dimension.ReferenceCount, C.HostCount);  // kept above 200
        if (C.HostCount > 2) {
            EXPECT_EQ(Dimension.References[2].Long1, 11);
            EXPECT_EQ(Dimension.References[2].Long4, 44);
        }
        // The count call takes the handle but no mode, so it has no write direction. That is why a
        // write reads the count too, as the next test shows.
        EXPECT_EQ(Args(CallsNamed(S, "PcbApi_References_Count").at(0)), json{H});
    }
}

TEST_F(MirrorTest, DimensionWriteStillReadsTheCount) {
    const PcbHandle H = Tamsek().NewObject(11);
    TPcbDimension Dimension(H);
    Dimension.Sync(Read);
    // The host's count changes after the mirror was read. The write must take over the new count
    // and loop by it, which gives three calls and not the number that the earlier read found.
    Set(H, "ReferenceCount", 3);
    Dimension.References[1].Long3 = -77;
    ClearLog();

    Dimension.Sync(Write);

    EXPECT_EQ(Dimension.ReferenceCount, 3);
    const json S = State();
    std::vector<json> At = CallsNamed(S, "PcbApi_References_At");
    ASSERT_EQ(At.size(), 3u);
    EXPECT_EQ(Args(At[0]), (json{0, H, 0}));
    EXPECT_EQ(Fields(H)["References"][1][2], -77);
}

TEST_F(MirrorTest, DimensionResultIsTheAndOfBothRecords) {
    struct Case {
        std::int32_t R1, R2, Expected;
    };
    // Bits survive only if both records answer with them: 6 & 3 is 110 & 011 = 010, which is 2,
    // and 12 & 10 is 1100 & 1010 = 1000, which is 8. A 0 from either record makes the result 0,
    // whatever the other one answered.
    for (const Case C : {Case{0, 5, 0}, Case{5, 0, 0}, Case{6, 3, 2}, Case{12, 10, 8}, Case{0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(C.R1) + "&" + std::to_string(C.R2));
        Restart();
        const PcbHandle H = Tamsek().NewObject(11);
        if (C.R1) Tamsek().SetFailure("PcbApi_QueryDimension", C.R1);
        if (C.R2) Tamsek().SetFailure("PcbApi_QueryExtDimension", C.R2);
        // If this answer were included in the AND, 12 & 10 would give 0 instead of 8, as 8 and 4
        // share no bit.
        Tamsek().SetFailure("PcbApi_References_Count", 4);  // dropped
        TPcbDimension Dimension(H);
        EXPECT_EQ(Dimension.Sync(Read), C.Expected);
    }
}

// ---------------------------------------------------------------- no library

TEST(NoLibrary, MirrorsGetTheWrappersDefaults) {
    if (LibraryLoaded()) GTEST_SKIP() << "runs without the stand-in";
    // The handle is not 0, so the result comes from the absent library and not from the shortcut
    // for a null handle.
    EXPECT_EQ(CreateWrapperForHandle(0x1000), nullptr);
    EXPECT_TRUE(GetHandleText(0x1000).empty());

    TPCBObjectClass Class(0x1000);
    // The member request answers 1 by default, which ends the loop at its first step. A read
    // without the library therefore finishes at once with no members.
    EXPECT_EQ(Class.Sync(Read), 1);
    EXPECT_TRUE(Class.Members.empty());
    Class.Members = {"A"};
    EXPECT_EQ(Class.Sync(Write), 1);

    EXPECT_EQ(TPcbManualFromTo(0x1000).Sync(Read), 1);

    TPcbDimension Dimension(0x1000);
    Dimension.ReferenceCount = 5;  // left as it was: no reference calls beyond it
    // Unlike the class, the dimension reports 0 here, so a caller cannot tell from this result
    // that nothing was read. The fields keep what they held before, including the constructor's 8
    // in HostByte3.
    EXPECT_EQ(Dimension.Sync(Read), 0);
    EXPECT_EQ(Dimension.ReferenceCount, 5);
    EXPECT_EQ(Dimension.HostByte3, 8);

    TPcbNet Net(0x1000);
    Net.Name.assign("keep");
    EXPECT_EQ(Net.Sync(Read), 0);
    // The read leaves the old name in place instead of blanking it, although Sync answered 0.
    EXPECT_EQ(Net.Name, "keep");
}
