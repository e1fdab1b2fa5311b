// Board mirror, layer objects and layer pairs.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "pcb/PcbBoard.h"

using namespace testhost;

namespace {

// Compares a TPcbBoard mirror with the state and call log of a scripted host. A typical test opens
// a board in the host, adjusts it with Set, empties the log, syncs a mirror, then checks the
// mirror against Fields and the calls against ExpectedRead. Stack and naming tests need no opened
// board: they edit PrevLayer and NextLayer on the layer objects and call the walk directly. The
// host is shared by the whole run, so BoardTest resets it before each test, and loops that need a
// fresh one call Restart. The environment registered here loads it before the first test.
testing::Environment* const Env = testing::AddGlobalTestEnvironment(new HostEnvironment);

// The set of layers that count as a step in the stack. The tests below place layers 1 to 32 and 39
// to 54 in it, while 33, 34 and 82 stay outside and get position 0.
const Pcbtypes::LayerSet Copper = Pcbtypes::SignalLayers + Pcbtypes::InternalPlaneLayers;

// Both ends belong to the planes: 38 and 55 are ordinary layers, which the cases of the
// construction test pin down.
bool IsPlane(unsigned L) { return L >= 39 && L <= 54; }

// The calls of one board read, with their by-value arguments, in order.
json ExpectedRead(PcbHandle B, int Pairs) {
    // The fixed part is 563 calls: 247 up to the last layer, 220 for grids and output options, 92
    // for Gerber and printer options, 2 for placer and change order, 1 for the pair count and 1
    // for the external dielectrics. Each pair adds one more.
    json Calls = json::array();
    auto Add = [&](const char* Name, json Args) {
        Calls.push_back({{"name", std::string("PcbApi_") + Name}, {"args", std::move(Args)}});
    };
    // The leading 1 marks a read; a write sends 0 in the same place, as the pair writing test
    // shows.
    Add("QueryBoard", {1, B});
    for (int L = 1; L <= 82; ++L) Add("QueryBoardLayerInfo", {1, B, L});
    for (int L = 1; L <= 82; ++L) {
        // These two calls take the layer before the board, unlike the other indexed calls, so the
        // argument order here is deliberate. A plane replaces the ordinary layer call and does not
        // add one, which keeps two calls per layer.
        Add(IsPlane(L) ? "QueryInternalPlane" : "QueryLayer", {1, L, B});
        Add("QueryLayerDielectric", {1, L, B});
    }
    Add("QueryBoardGridsEx", {1, B});
    Add("QueryBoardOutputOptions", {1, B});
    for (int L = 1; L <= 109; ++L) Add("QueryBoardOutputOptionsPlotLayers", {1, B, L});
    for (int L = 1; L <= 109; ++L) Add("QueryBoardOutputOptionsFlipLayers", {1, B, L});
    Add("QueryBoardGerberOptions", {1, B});
    Add("QueryBoardPrinterOptions", {1, B});
    for (int P = 1; P <= 8; ++P) Add("QueryBoardPrinterOptionsPlotterPen", {1, B, P});
    for (int L = 1; L <= 82; ++L) Add("QueryBoardPrinterOptionsCompositeLayer", {1, B, L});
    Add("QueryBoardAdvancedPlacerOptions", {1, B});
    Add("QueryBoardEngineeringChangeOrderOptions", {1, B});
    // The count call takes no read or write flag. It stays in the log even when it fails, and only
    // the pair calls after it disappear.
    Add("QueryBoardLayerPairsCount", {B});
    // Pairs are indexed from 0, whereas layers, pens and plot layers are numbered from 1.
    for (int I = 0; I < Pairs; ++I) Add("QueryBoardLayerPairAt", {1, B, I});
    Add("QueryBoardExternalDielectrics", {1, B});
    return Calls;
}

// Keeps only name and arguments of each log entry, so that whatever else an entry carries cannot
// make the comparison with ExpectedRead fail.
json LoggedCalls(const json& S) {
    json Calls = json::array();
    for (const auto& E : S["log"]) Calls.push_back({{"name", E["name"]}, {"args", E["args"]}});
    return Calls;
}

// Links the board's layer objects into a stack, top first.
void LinkStack(TPcbBoard& Board, const std::vector<int>& Layers) {
    // For {1, 2, 32} layer 1 gets links 0 and 2, layer 2 gets 1 and 32, and layer 32 gets 2 and 0.
    // Layers outside the list keep their links, and each number must be from 1 to 82 because slot
    // 0 holds no object.
    for (std::size_t I = 0; I < Layers.size(); ++I) {
        TLayerObject& O = *Board.LayerObjects[Layers[I]];
        O.PrevLayer = I == 0 ? 0 : static_cast<PcbLayer>(Layers[I - 1]);
        O.NextLayer = I + 1 == Layers.size() ? 0 : static_cast<PcbLayer>(Layers[I + 1]);
    }
}

// Every layer not in the stack gets a previous layer, so the stack has one top.
void DetachOthers(TPcbBoard& Board, const std::vector<int>& Layers) {
    for (int L = 1; L <= 82; ++L) {
        bool InStack = false;
        for (int S : Layers) InStack |= S == L;
        // Any non-zero number would do, since the search for the top looks just for a previous
        // layer of 0. Layer 82 may therefore name itself.
        if (!InStack) Board.LayerObjects[L]->PrevLayer = 82;
    }
}

class BoardTest : public HostTest {};

}  // namespace

// ---------------------------------------------------------------- construction

TEST_F(BoardTest, NewBoardHasLayerDefaultsAndMakesNoCall) {
    // Emptied before construction, so the empty log checked at the end speaks for the constructor
    // and the default values alone.
    ClearLog();
    TPcbBoard Board(0x4711);

    struct Case {
        int Layer;
        const char* Name;
        bool Plane;
    };
    // The cases sit on the edges of the layer ranges: 38 and 55 are the neighbours of the planes
    // 39 to 54, and 82 is the last layer.
    const Case Cases[] = {{1, "TopLayer", false},        {2, "MidLayer1", false},
                          {31, "MidLayer30", false},     {32, "BottomLayer", false},
                          {38, "BottomSolder", false},   {39, "InternalPlane1", true},
                          {54, "InternalPlane16", true}, {55, "DrillGuide", false},
                          {82, "ViaHoleLayer", false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Layer);
        const TLayerObject& O = *Board.LayerObjects[C.Layer];
        EXPECT_EQ(O.BoardHandle, 0x4711u);
        EXPECT_EQ(O.Layer, C.Layer);
        EXPECT_EQ(O.Name, C.Name);
        EXPECT_EQ(O.CopperThickness, 14000);
        EXPECT_EQ(O.Dielectric.Material, "FR-4");
        EXPECT_EQ(O.Dielectric.HostByte1, 1);
        EXPECT_EQ(O.Dielectric.Constant, 4.8);
        EXPECT_EQ(O.Dielectric.Height, 126000);
        EXPECT_EQ(O.PrevLayer, 0);
        EXPECT_EQ(O.NextLayer, 0);
        // The cast asks for the runtime type, so it shows that the constructor made a different
        // class for planes and not merely a different name.
        auto* Plane = dynamic_cast<const TInternalPlane*>(&O);
        EXPECT_EQ(Plane != nullptr, C.Plane);
        if (Plane) {
            EXPECT_EQ(Plane->NetName, "(No Net)");
        }
    }
    // Slot 0 stays empty so that a layer number can be used directly as the index.
    EXPECT_EQ(Board.LayerObjects[0], nullptr);
    EXPECT_TRUE(Board.LayerPairs.empty());
    for (const TDielectric* D : {&Board.ExternalDielectric1, &Board.ExternalDielectric2}) {
        EXPECT_EQ(D->Material, "FR-4");
        EXPECT_EQ(D->HostByte1, 1);
        EXPECT_EQ(D->Constant, 4.8);
        EXPECT_EQ(D->Height, 126000);
    }
    EXPECT_EQ(Board.HostLong1, 0);
    EXPECT_TRUE(Board.HostString1.empty());
    EXPECT_TRUE(State()["log"].empty());
}

TEST_F(BoardTest, NewPairIsEmpty) {
    TPcblayerPair Pair;
    EXPECT_TRUE(Pair.Name.empty());
    // Or-ing the four values gives 0 only if each of them is 0.
    EXPECT_EQ(Pair.Layer1 | Pair.Layer2 | Pair.HostByte1 | Pair.HostByte2, 0);
}

// ---------------------------------------------------------------- read

TEST_F(BoardTest, ReadMakesTheStepsInOrderWithOneCallPerPair) {
    struct Case {
        const char* What;
        json Pairs;
        int CountResult;
        int ExpectedPairs;
    };
    // In the last case the host holds two pairs but answers the count with 5, so no pair may be
    // read and the log stays at 563 calls.
    const Case Cases[] = {
        {"no pairs", json::array(), 0, 0},
        {"three pairs", json{{1, 32, 0, 0}, {32, 1, 5, 6}, {39, 40, 7, 8}}, 0, 3},
        {"count fails", json{{1, 32, 0, 0}, {32, 1, 5, 6}}, 5, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Restart();
        const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
        Set(B, "LayerPairs", C.Pairs);
        Set(B, "PairCountResult", C.CountResult);
        // Opening the board and setting its fields must not show up among the calls of the read.
        ClearLog();

        TPcbBoard Board(B);
        Board.Sync(Read);

        const json S = State();
        // The size is checked apart from the content, so a missing or extra call gives a short
        // message before the long comparison of both lists.
        EXPECT_EQ(S["log"].size(), 563u + C.ExpectedPairs);
        EXPECT_EQ(LoggedCalls(S), ExpectedRead(B, C.ExpectedPairs));
        EXPECT_EQ(Board.LayerPairs.size(), static_cast<std::size_t>(C.ExpectedPairs));
        EXPECT_TRUE(S["violations"].empty()) << S["violations"].dump();
    }
}

TEST_F(BoardTest, ReadTakesEveryFieldFromItsOwnParameter) {
    const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
    // One ordinary layer and one plane, because the two are read through different calls. Layer 2
    // gets the links 3 and 4, layer 39 gets 40 and 41, so exchanged links cannot pass unnoticed.
    for (int L : {2, 39}) {  // links that differ in both directions
        Set(B, "Layers[" + std::to_string(L) + "].PrevLayer", L + 1);
        Set(B, "Layers[" + std::to_string(L) + "].NextLayer", L + 2);
    }
    TPcbBoard Board(B);
    Board.Sync(Read);
    const json F = Fields(B);

    // The stand-in gives every field a distinct value, so a swapped parameter shows.
    EXPECT_EQ(Board.HostLong1, F["HostLong1"]);
    EXPECT_EQ(Board.HostString1.str(), F["HostString1"]);
    EXPECT_EQ(Board.HostByte1, F["HostByte1"]);
    EXPECT_EQ(Board.HostLong2, F["HostLong2"]);
    EXPECT_EQ(Board.HostLong5, F["HostLong5"]);
    EXPECT_EQ(Board.HostByte2, F["HostByte2"]);
    EXPECT_EQ(Board.HostByte3, F["HostByte3"]);
    EXPECT_EQ(Board.HostLong6, F["HostLong6"]);
    // Samples both sides of each range border, plus the first and last layer, so an index that is
    // off by one picks up a neighbour's value.
    for (int L : {1, 2, 32, 38, 39, 54, 82}) {
        SCOPED_TRACE(L);
        const TLayerObject& O = *Board.LayerObjects[L];
        EXPECT_EQ(Board.LayerInfo[L], F["LayerInfo"][L]);
        EXPECT_EQ(O.Name.str(), F["Layers.Name"][L]);
        EXPECT_EQ(O.CopperThickness, F["Layers.CopperThickness"][L]);
        EXPECT_EQ(O.HostByte1, F["Layers.HostByte1"][L]);
        EXPECT_EQ(O.HostByte2, F["Layers.HostByte2"][L]);
        EXPECT_EQ(O.PrevLayer, F["Layers.PrevLayer"][L]);
        EXPECT_EQ(O.NextLayer, F["Layers.NextLayer"][L]);
        EXPECT_EQ(O.Dielectric.Material.str(), F["Layers.Dielectric.Material"][L]);
        EXPECT_EQ(O.Dielectric.HostByte1, F["Layers.Dielectric.HostByte1"][L]);
        EXPECT_EQ(O.Dielectric.Constant, F["Layers.Dielectric.Constant"][L]);
        EXPECT_EQ(O.Dielectric.Height, F["Layers.Dielectric.Height"][L]);
        if (IsPlane(L)) {
            // A plane exchanges its net in place of the third byte.
            EXPECT_EQ(static_cast<const TInternalPlane&>(O).NetName.str(), F["Layers.NetName"][L]);
            // The third byte keeps its initial 0, which shows that the plane call did not fill it.
            EXPECT_EQ(O.HostByte3, 0);
        } else {
            EXPECT_EQ(O.HostByte3, F["Layers.HostByte3"][L]);
        }
    }
    // The reals are held as eight raw bytes and compared as hex, so the check is on the exact bit
    // pattern and involves no floating-point comparison.
    EXPECT_EQ(Hex(Board.Grids.Real1, 8), F["Grids.Real1"]);
    EXPECT_EQ(Board.Grids.Long1, F["Grids.Long1"]);
    EXPECT_EQ(Board.Grids.Byte5, F["Grids.Byte5"]);
    EXPECT_EQ(Hex(Board.Grids.Real6, 8), F["Grids.Real6"]);
    EXPECT_EQ(Board.OutputOptions.Long2, F["OutputOptions.Long2"]);
    EXPECT_EQ(Board.OutputOptions.Byte1, F["OutputOptions.Byte1"]);
    EXPECT_EQ(Board.OutputOptions.Byte22, F["OutputOptions.Byte22"]);
    // The last entry of one array and the first of the other cover both ends of the 1 to 109
    // range.
    EXPECT_EQ(Board.OutputOptions.PlotLayers[109], F["OutputOptions.PlotLayers"][109]);
    EXPECT_EQ(Board.OutputOptions.FlipLayers[1], F["OutputOptions.FlipLayers"][1]);
    EXPECT_EQ(Board.GerberOptions.Byte7, F["GerberOptions.Byte7"]);
    EXPECT_EQ(Board.GerberOptions.Long1, F["GerberOptions.Long1"]);
    EXPECT_EQ(Board.GerberOptions.String1.str(), F["GerberOptions.String1"]);
    EXPECT_EQ(Board.GerberOptions.Long6, F["GerberOptions.Long6"]);
    EXPECT_EQ(Board.GerberOptions.Byte9, F["GerberOptions.Byte9"]);
    EXPECT_EQ(Board.GerberOptions.Long8, F["GerberOptions.Long8"]);
    const TBoardPrinterOptions& P = Board.PrinterOptions;
    EXPECT_EQ(P.String3.str(), F["PrinterOptions.String3"]);
    EXPECT_EQ(P.Byte6, F["PrinterOptions.Byte6"]);
    EXPECT_EQ(P.Long1, F["PrinterOptions.Long1"]);
    EXPECT_EQ(Hex(P.Real3, 8), F["PrinterOptions.Real3"]);
    EXPECT_EQ(Hex(P.Block1, 22), F["PrinterOptions.Block1"]);
    EXPECT_EQ(P.Byte8, F["PrinterOptions.Byte8"]);
    EXPECT_EQ(Hex(P.Real4, 8), F["PrinterOptions.Real4"]);
    EXPECT_EQ(P.Long3, F["PrinterOptions.Long3"]);
    EXPECT_EQ(P.Byte13, F["PrinterOptions.Byte13"]);
    EXPECT_EQ(P.PlotterPens[8].Long2, F["PrinterOptions.PlotterPens.Long2"][8]);
    EXPECT_EQ(P.PlotterPens[1].Long1, F["PrinterOptions.PlotterPens.Long1"][1]);
    EXPECT_EQ(P.CompositeLong1[82], F["PrinterOptions.CompositeLong1"][82]);
    EXPECT_EQ(P.CompositeByte1[5], F["PrinterOptions.CompositeByte1"][5]);
    EXPECT_EQ(P.CompositeLong3[1], F["PrinterOptions.CompositeLong3"][1]);
    EXPECT_EQ(Board.PlacerOptions.String2.str(), F["PlacerOptions.String2"]);
    EXPECT_EQ(Board.PlacerOptions.Byte4, F["PlacerOptions.Byte4"]);
    EXPECT_EQ(Board.EcoOptions.Byte1, F["EcoOptions.Byte1"]);
    EXPECT_EQ(Board.EcoOptions.String1.str(), F["EcoOptions.String1"]);
    // One call fills both external dielectrics, so fields are taken from each to show that the two
    // are not exchanged.
    EXPECT_EQ(Board.ExternalDielectric1.Height, F["ExternalDielectric1.Height"]);
    EXPECT_EQ(Board.ExternalDielectric2.Material.str(), F["ExternalDielectric2.Material"]);
    EXPECT_EQ(Board.ExternalDielectric2.Constant, F["ExternalDielectric2.Constant"]);
}

TEST_F(BoardTest, ReadCopiesTheGridHalvesAsBytes) {
    const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
    // A signalling NaN and a denormal survive only a byte copy.
    Set(B, "Grids.Real2", "0100000000000000");
    // In little-endian order these bytes are 0x7FF0000000000001, a signalling NaN. Loading it as a
    // floating-point number may set the quiet bit and turn the f0 into f8, which the comparison
    // below would catch.
    Set(B, "Grids.Real5", "010000000000f07f");
    // The second half of each pair is given a pattern of its own, so it is visible that this half
    // does not survive the read.
    Set(B, "Grids.RealPair1", "1111111111111111aaaaaaaaaaaaaaaa");
    Set(B, "Grids.RealPair2", "2222222222222222bbbbbbbbbbbbbbbb");
    TPcbBoard Board(B);
    Board.Sync(Read);
    // The first eight bytes come from the pair itself and the last eight from Real2, which
    // replaces the aa bytes. In the same way Real5 replaces the bb bytes of the second pair.
    EXPECT_EQ(Hex(Board.Grids.RealPair1, 16), "11111111111111110100000000000000");
    EXPECT_EQ(Hex(Board.Grids.RealPair2, 16), "2222222222222222010000000000f07f");
    EXPECT_EQ(Hex(Board.Grids.Real5, 8), "010000000000f07f");
}

TEST_F(BoardTest, ReadReturnsTheBoardRecordResultWhateverTheLaterSteps) {
    struct Case {
        int BoardResult;
    };
    // With 0 the read must report success although later steps fail with 9; with 7 it must report
    // the 7 and still carry out the later steps.
    for (const Case C : {Case{0}, Case{7}}) {
        SCOPED_TRACE(C.BoardResult);
        Restart();
        const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
        if (C.BoardResult) Tamsek().SetFailure("PcbApi_QueryBoard", C.BoardResult);
        // The pair count is not in this list, so it succeeds and the pairs are still read. That is
        // why two calls are added to the fixed 563 below.
        for (const char* Name : {"PcbApi_QueryBoardLayerInfo", "PcbApi_QueryLayer",
                                 "PcbApi_QueryInternalPlane", "PcbApi_QueryBoardGridsEx",
                                 "PcbApi_QueryBoardOutputOptions", "PcbApi_QueryBoardGerberOptions",
                                 "PcbApi_QueryBoardPrinterOptions",
                                 "PcbApi_QueryBoardExternalDielectrics"})
            Tamsek().SetFailure(Name, 9);
        ClearLog();
        TPcbBoard Board(B);
        EXPECT_EQ(Board.Sync(Read), C.BoardResult);
        EXPECT_EQ(State()["log"].size(), 563u + 2);  // the two default pairs
    }
}

// ---------------------------------------------------------------- layer pairs

TEST_F(BoardTest, ReadPairsAreNamedFromTheHostStackAndKeepTheHostOrder) {
    const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
    // TopLayer -> MidLayer1 -> BottomLayer, with the host's own names.
    Set(B, "Layers[1].NextLayer", 2);
    Set(B, "Layers[2].PrevLayer", 1);
    Set(B, "Layers[2].NextLayer", 32);
    Set(B, "Layers[32].PrevLayer", 2);
    Set(B, "Layers[1].Name", "Top");
    Set(B, "Layers[2].Name", "Inner");
    Set(B, "Layers[32].Name", "Bottom");
    // The first and third pair name the lower layer first, and the bytes 21 to 26 are all
    // different, so a pair that was reordered or mixed with another one shows.
    Set(B, "LayerPairs", json{{32, 1, 21, 22}, {2, 32, 23, 24}, {32, 2, 25, 26}});

    TPcbBoard Board(B);
    Board.Sync(Read);

    ASSERT_EQ(Board.LayerPairs.size(), 3u);
    const TPcblayerPair& First = *Board.LayerPairs[0];
    // Layer 1 is at position 1 and layer 32 at position 3, so the name starts with Top. Only the
    // name is put in stack order: Layer1 remains 32. The names come from the layers, which must be
    // read before the pairs.
    EXPECT_EQ(First.Name, "Top - Bottom");
    EXPECT_EQ(First.Layer1, 32);
    EXPECT_EQ(First.Layer2, 1);
    EXPECT_EQ(First.HostByte1, 21);
    EXPECT_EQ(First.HostByte2, 22);
    EXPECT_EQ(Board.LayerPairs[1]->Name, "Inner - Bottom");
    EXPECT_EQ(Board.LayerPairs[2]->Name, "Inner - Bottom");
}

TEST_F(BoardTest, ReReadReplacesThePairs) {
    const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
    TPcbBoard Board(B);
    Board.Sync(Read);
    ASSERT_EQ(Board.LayerPairs.size(), 2u);  // the stand-in's two default pairs

    // The list shrinks from two to one, so a read that appended, or overwrote entries without
    // dropping the rest, would leave the wrong size.
    Set(B, "LayerPairs", json{{1, 2, 3, 4}});
    Board.Sync(Read);
    ASSERT_EQ(Board.LayerPairs.size(), 1u);
    EXPECT_EQ(Board.LayerPairs[0]->Layer2, 2);

    // A failing count must also discard the pair kept from the previous read, otherwise the mirror
    // would show pairs the host did not confirm.
    Set(B, "PairCountResult", 3);
    Board.Sync(Read);
    EXPECT_TRUE(Board.LayerPairs.empty());
}

TEST_F(BoardTest, WritingPairsSendsEachAtItsIndex) {
    const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
    Set(B, "LayerPairs", json{{1, 32, 0, 0}, {32, 1, 0, 0}});
    TPcbBoard Board(B);
    // Fills the pairs without a full Sync. The write below goes through this list, so it has to be
    // filled first.
    Board.SyncLayerPairs(Read);
    ASSERT_EQ(Board.LayerPairs.size(), 2u);
    Board.LayerPairs[1]->Layer1 = 39;
    Board.LayerPairs[1]->HostByte1 = 77;
    ClearLog();

    Board.SyncLayerPairs(Write);

    const json S = State();
    // A write makes no count call and sends the unchanged pair 0 as well. The index in the last
    // argument is the position in LayerPairs.
    EXPECT_EQ(LoggedCalls(S),
              (json{{{"name", "PcbApi_QueryBoardLayerPairAt"}, {"args", {0, B, 0}}},
                    {{"name", "PcbApi_QueryBoardLayerPairAt"}, {"args", {0, B, 1}}}}));
    EXPECT_EQ(Fields(B)["LayerPairs"], (json{{1, 32, 0, 0}, {39, 1, 77, 0}}));
}

TEST_F(BoardTest, PairNamesFollowStackPositions) {
    TPcbBoard Board(1);
    // Gives the positions 1, 2 and 3. Without the detaching that follows, other layers would also
    // have no previous layer and would be possible tops.
    LinkStack(Board, {1, 2, 32});  // TopLayer -> MidLayer1 -> BottomLayer
    DetachOthers(Board, {1, 2, 32});

    struct Case {
        int Layer1, Layer2;
        const char* Name;
    };
    // The smaller position goes first and a tie keeps Layer1 first. For {6, 1}, layer 1 has
    // position 1 and layer 6, which the walk never meets, has the full count of 3, so TopLayer
    // leads. A number without a layer object gives position 0 and an empty name, which leaves just
    // the separator and the other name.
    const Case Cases[] = {
        {32, 1, "TopLayer - BottomLayer"},    // higher in the stack first
        {1, 32, "TopLayer - BottomLayer"},
        {2, 2, "MidLayer1 - MidLayer1"},
        {33, 34, "TopOverlay - BottomOverlay"},  // tie at 0: Layer1 first
        {34, 33, "BottomOverlay - TopOverlay"},
        {32, 33, "TopOverlay - BottomLayer"},     // non-copper (0) first
        {5, 6, "MidLayer4 - MidLayer5"},          // off the walk: tie at 3
        {6, 1, "TopLayer - MidLayer5"},
        {0, 1, " - TopLayer"},                    // no layer object: position 0, no name
        {1, 200, " - TopLayer"},
        {255, 83, " - "},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Layer1) + "/" + std::to_string(C.Layer2));
        TPcblayerPair Pair;
        Pair.Layer1 = static_cast<PcbLayer>(C.Layer1);
        Pair.Layer2 = static_cast<PcbLayer>(C.Layer2);
        Board.NameLayerPair(Pair);
        EXPECT_EQ(Pair.Name, C.Name);
        // Naming must leave both layer numbers as they were, even when the name lists them the
        // other way round.
        EXPECT_EQ(Pair.Layer1, C.Layer1);
        EXPECT_EQ(Pair.Layer2, C.Layer2);
    }
}

TEST_F(BoardTest, PairNameIsCutTo255) {
    TPcbBoard Board(1);
    // Each name fits by itself, so only the joined text is too long. Both layers are at position 1
    // in a new board, and the tie keeps Layer1 first.
    Board.LayerObjects[1]->Name.assign(std::string(200, 'a'));
    Board.LayerObjects[2]->Name.assign(std::string(200, 'b'));
    TPcblayerPair Pair;
    Pair.Layer1 = 1;
    Pair.Layer2 = 2;
    Board.NameLayerPair(Pair);
    // 200 characters, 3 for the separator and 52 of the second name make 255.
    EXPECT_EQ(Pair.Name.str(), std::string(200, 'a') + " - " + std::string(52, 'b'));
}

// ---------------------------------------------------------------- layer stack

TEST_F(BoardTest, StackPositions) {
    struct Case {
        const char* What;
        std::vector<int> Stack;  // linked top first; empty: construction defaults
        bool DetachRest;         // every other layer gets a previous layer
        int Layer;
        int Position;
    };
    // A new board has no links, so layer 1 is the top and the walk ends after it with a count of
    // 1. A copper layer that is not met gets the count reached at the end, here 1, or 4 for the
    // linked stack. A layer outside the set gets 0 at once. Layer 33 inside a stack is passed
    // without counting, which puts layer 32 at 3.
    const Case Cases[] = {
        {"defaults: top", {}, false, 1, 1},
        {"defaults: never met", {}, false, 32, 1},
        {"defaults: plane never met", {}, false, 40, 1},
        {"defaults: non-copper", {}, false, 33, 0},
        {"stack: top", {1, 39, 2, 32}, true, 1, 1},
        {"stack: plane counts", {1, 39, 2, 32}, true, 32, 4},
        {"stack: non-copper member skipped", {1, 33, 2, 32}, true, 32, 3},
        {"stack: off the walk", {1, 39, 2, 32}, true, 5, 4},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TPcbBoard Board(1);
        if (!C.Stack.empty()) LinkStack(Board, C.Stack);
        if (C.DetachRest) DetachOthers(Board, C.Stack);
        EXPECT_EQ(Board.StackPosition(Copper, Board.LayerObjects[C.Layer].get()), C.Position);
    }
}

TEST_F(BoardTest, NoTopMeansNoPositions) {
    TPcbBoard Board(1);
    // Each layer names the next one as its previous, and 82 names 1, so none is left with 0.
    for (int L = 1; L <= 82; ++L) Board.LayerObjects[L]->PrevLayer = static_cast<PcbLayer>(L % 82 + 1);
    EXPECT_EQ(Board.StackTop(), nullptr);
    // Without a top there is no walk, so copper layers get 0 here. This differs from a walk that
    // runs but misses the layer, which gives the count.
    for (int L : {1, 32, 39})
        EXPECT_EQ(Board.StackPosition(Copper, Board.LayerObjects[L].get()), 0) << L;
}

TEST_F(BoardTest, StackTopIsTheFirstLayerWithoutPrevious) {
    TPcbBoard Board(1);
    for (int L = 1; L <= 10; ++L) Board.LayerObjects[L]->PrevLayer = 1;
    // Layers 11 to 82 all have no previous layer, and the lowest number wins.
    EXPECT_EQ(Board.StackTop(), Board.LayerObjects[11].get());
}

TEST_F(BoardTest, LinksOutsideTheLayersEndTheWalk) {
    TPcbBoard Board(1);
    // 83 is the first number past the last layer. Such a link must end the walk like 0 does, not
    // index beyond the layer objects.
    for (int Next : {83, 200, 255}) {
        SCOPED_TRACE(Next);
        Board.LayerObjects[1]->NextLayer = static_cast<PcbLayer>(Next);
        EXPECT_EQ(Board.NextInStack(Board.LayerObjects[1].get()), nullptr);
        EXPECT_EQ(Board.StackPosition(Copper, Board.LayerObjects[32].get()), 1);
    }
    Board.LayerObjects[1]->NextLayer = 32;
    EXPECT_EQ(Board.NextInStack(Board.LayerObjects[1].get()), Board.LayerObjects[32].get());
    EXPECT_EQ(Board.NextInStack(Board.LayerObjects[32].get()), nullptr);
}

TEST_F(BoardTest, LoopingStackEnds) {
    TPcbBoard Board(1);
    // 1 -> 2 -> 3 -> 2 -> ...; layer 32 is never reached.
    Board.LayerObjects[1]->NextLayer = 2;
    Board.LayerObjects[2]->NextLayer = 3;
    Board.LayerObjects[3]->NextLayer = 2;
    // Leaves layer 1 as the only top. Layers 2 and 3 get a previous layer that does not match the
    // links, which is harmless because the walk follows NextLayer.
    DetachOthers(Board, {1});
    // The walk counts 1, 2 and 3 and must not count 2 again on coming back to it, so the missed
    // layer 32 gets 3.
    EXPECT_EQ(Board.StackPosition(Copper, Board.LayerObjects[32].get()), 3);
    EXPECT_EQ(Board.StackPosition(Copper, Board.LayerObjects[3].get()), 3);
    // A loop through every layer, the top included, from a board whose links the host set.
    for (int L = 1; L <= 82; ++L) Board.LayerObjects[L]->NextLayer = static_cast<PcbLayer>(L % 82 + 1);
    Board.LayerObjects[1]->PrevLayer = 0;
    // The walk passes 32 signal layers, then 33 to 38 without counting them, then the 16 planes up
    // to 54, which makes 48.
    EXPECT_EQ(Board.StackPosition(Copper, Board.LayerObjects[54].get()), 32 + 16);
    TPcblayerPair Pair;
    Pair.Layer1 = 82;
    Pair.Layer2 = 40;
    Board.NameLayerPair(Pair);
    // Layer 82 is not copper and has position 0, so it comes before layer 40 at position 34,
    // although it is met later in the walk.
    EXPECT_EQ(Pair.Name, "ViaHoleLayer - InternalPlane2");
}

// ---------------------------------------------------------------- add object

TEST_F(BoardTest, AddObject) {
    const PcbHandle B = Tamsek().OpenBoard("C:\\boards\\a.pcb");
    const PcbHandle Track = Tamsek().NewObject(4);
    ClearLog();
    TPcbBoard Board(B);

    // A zero handle is answered with 1 by the board itself; the empty log shows that the host was
    // not asked.
    EXPECT_EQ(Board.AddObject(0), 1);
    EXPECT_TRUE(State()["log"].empty());

    EXPECT_EQ(Board.AddObject(Track), 0);
    const json S = State();
    EXPECT_EQ(LoggedCalls(S),
              (json{{{"name", "PcbApi_AddObjectToContainer"}, {"args", {B, Track}}}}));
    // The braces make an array with one element, so the object must be in this one container and
    // in no other.
    EXPECT_EQ(json::parse(Tamsek().objectJson(Track))["containers"], json{B});
}

// ---------------------------------------------------------------- no library

TEST(NoLibrary, BoardKeepsItsDefaults) {
    // Uses plain TEST because the setup of BoardTest asserts that the library is loaded. The
    // library is absent only if the test filter begins with NoLibrary; in a full run this test is
    // skipped.
    if (LibraryLoaded()) GTEST_SKIP() << "runs without the stand-in";
    TPcbBoard Board(0x1234);
    // Without a library the read reports 0 and leaves the constructed values alone, so a result of
    // 0 does not prove that anything was read.
    EXPECT_EQ(Board.Sync(Read), 0);
    EXPECT_EQ(Board.LayerObjects[1]->Name, "TopLayer");
    EXPECT_EQ(Board.LayerObjects[1]->CopperThickness, 14000);
    EXPECT_EQ(static_cast<TInternalPlane&>(*Board.LayerObjects[39]).NetName, "(No Net)");
    EXPECT_EQ(Board.ExternalDielectric2.Material, "FR-4");
    EXPECT_TRUE(Board.LayerPairs.empty());
    // The zero handle is still refused, while another handle gives 0 although nothing was added.
    EXPECT_EQ(Board.AddObject(5), 0);
    EXPECT_EQ(Board.AddObject(0), 1);
}
