/*
 * Mirrors one board of the host editor in memory and moves its data in either direction through
 * the PCBProcs wrappers. Sync runs the board query first, then the layers, the option groups, the
 * layer pairs and the external dielectrics, with Mode deciding whether the fields are filled or
 * sent. Each layer object stores the numbers of its neighbours, and these links form the stack
 * that the later functions walk. Pair names are built from that walk, so the layers must have been
 * read before the pairs.
 */
#include "pcb/PcbBoard.h"

#include <cstring>
#include <string>
#include <utility>

#include "pcb/PCBProcs.h"

using namespace PCBProcs;

namespace {

bool IsInternalPlaneLayer(unsigned Layer) { return Pcbtypes::InternalPlaneLayers.contains(Layer); }

}  // namespace

// ---------------------------------------------------------------- layer objects

TLayerObject::TLayerObject(PcbHandle BoardHandle, PcbLayer Layer)
    : BoardHandle(BoardHandle), Layer(Layer) {
    // The table name stands until a Read replaces it, and stays if the entry point is missing. The
    // test keeps a layer above MaxLayer from reading past the table.
    if (Layer <= MaxLayer) Name.assign(Pcbtypes::LayerNames[Layer]);
}

std::int32_t TLayerObject::Sync(SyncMode Mode) {
    // Only this result reaches the caller. The dielectric query runs even when this one fails, and
    // its own result is dropped.
    std::int32_t Result = QueryLayer(Mode, Layer, BoardHandle, Name, CopperThickness, HostByte1,
                                     HostByte2, PrevLayer, NextLayer, HostByte3);
    QueryLayerDielectric(Mode, Layer, BoardHandle, Dielectric.Material, Dielectric.HostByte1,
                         Dielectric.Constant, Dielectric.Height);
    return Result;
}

TInternalPlane::TInternalPlane(PcbHandle BoardHandle, PcbLayer Layer)
    : TLayerObject(BoardHandle, Layer) {}

std::int32_t TInternalPlane::Sync(SyncMode Mode) {
    // A plane needs its own query because it carries a net name in place of the third byte that
    // QueryLayer handles. The dielectric part is the same as for other layers.
    std::int32_t Result = QueryInternalPlane(Mode, Layer, BoardHandle, Name, CopperThickness,
                                             HostByte1, HostByte2, PrevLayer, NextLayer, NetName);
    QueryLayerDielectric(Mode, Layer, BoardHandle, Dielectric.Material, Dielectric.HostByte1,
                         Dielectric.Constant, Dielectric.Height);
    return Result;
}

// ---------------------------------------------------------------- board

TPcbBoard::TPcbBoard(PcbHandle Handle) : Handle(Handle) {
    // Slot 0 stays empty so that the index equals the layer number. The loops and LayerObject rely
    // on this, and Sync dereferences slots 1 to MaxLayer without a null test.
    for (unsigned L = 1; L <= MaxLayer; ++L) {
        auto Layer = static_cast<PcbLayer>(L);
        if (IsInternalPlaneLayer(L))
            LayerObjects[L] = std::make_unique<TInternalPlane>(Handle, Layer);
        else
            LayerObjects[L] = std::make_unique<TLayerObject>(Handle, Layer);
    }
}

TPcbBoard::~TPcbBoard() {
    // The explicit resets fix the order of destruction: pairs first, then the layer objects
    // upwards from 1, instead of the reverse order of the member declarations.
    for (auto& Pair : LayerPairs) Pair.reset();
    LayerPairs.clear();
    for (unsigned L = 1; L <= MaxLayer; ++L) LayerObjects[L].reset();
}

std::int32_t TPcbBoard::Sync(SyncMode Mode) {
    // The steps below run whatever this returns, and only this result is handed back. A failed
    // option or layer query therefore goes unseen by the caller of Sync.
    std::int32_t Result = QueryBoard(Mode, Handle, HostLong1, HostString1, HostByte1, HostLong2,
                                     HostLong3, HostLong4, HostLong5, HostByte2, HostByte3,
                                     HostLong6);

    // The board keeps neither of the two bytes; on a write both send 0.
    std::uint8_t Scratch = 0;
    for (unsigned L = 1; L <= MaxLayer; ++L)
        QueryBoardLayerInfo(Mode, Handle, static_cast<std::uint8_t>(L), Scratch, Scratch,
                            LayerInfo[L]);

    for (unsigned L = 1; L <= MaxLayer; ++L) LayerObjects[L]->Sync(Mode);

    SyncGrids(Mode);
    SyncOutputOptions(Mode);
    SyncGerberOptions(Mode);
    SyncPrinterOptions(Mode);
    SyncPlacerOptions(Mode);
    SyncEcoOptions(Mode);
    // Must come after the layer loop on a Read: naming a pair uses the layer names and the
    // PrevLayer and NextLayer links that the loop has just filled. Run earlier, it would name
    // pairs from old data.
    SyncLayerPairs(Mode);

    QueryBoardExternalDielectrics(Mode, Handle, ExternalDielectric1.Material,
                                  ExternalDielectric1.HostByte1, ExternalDielectric1.Constant,
                                  ExternalDielectric1.Height, ExternalDielectric2.Material,
                                  ExternalDielectric2.HostByte1, ExternalDielectric2.Constant,
                                  ExternalDielectric2.Height);
    return Result;
}

std::int32_t TPcbBoard::AddObject(PcbHandle Object) {
    // Handle 0 is what CreateObject gives when its entry point is missing, so a failed creation
    // can be passed straight in and comes back as 1.
    if (Object == 0) return 1;
    return AddObjectToContainer(Handle, Object);
}

std::int32_t TPcbBoard::SyncGrids(SyncMode Mode) {
    TBoardGrids& G = Grids;
    std::int32_t Result =
        QueryBoardGridsEx(Mode, Handle, G.Byte1, G.Byte2, G.Byte3, G.Byte4, G.Real1, G.RealPair1,
                          G.Real2, G.Real3, G.Long1, G.Byte5, G.Real4, G.RealPair2, G.Real5,
                          G.Real6);
    // The host's reals are copied as bytes, never computed with.
    std::memcpy(G.RealPair2 + 8, G.Real5, 8);
    // Both copies run after the host call in either mode, so the second half of each pair ends up
    // equal to Real2 or Real5. A value put only in that half is overwritten here.
    std::memcpy(G.RealPair1 + 8, G.Real2, 8);
    return Result;
}

std::int32_t TPcbBoard::SyncOutputOptions(SyncMode Mode) {
    TBoardOutputOptions& O = OutputOptions;
    std::int32_t Result = QueryBoardOutputOptions(
        Mode, Handle, O.Long1, O.Long2, O.Byte1, O.Byte2, O.Byte3, O.Byte4, O.Byte5, O.Byte6,
        O.Byte7, O.Byte8, O.Byte9, O.Byte10, O.Byte11, O.Byte12, O.Byte13, O.Byte14, O.Byte15,
        O.Byte16, O.Byte17, O.Byte18, O.Byte19, O.Byte20, O.Byte21, O.Byte22);
    // Slot 0 of PlotLayers and FlipLayers is not used. The results of these per-layer calls are
    // dropped; the function reports only the main query.
    for (int L = 1; L <= OutputLayerCount; ++L)
        QueryBoardOutputOptionsPlotLayers(Mode, Handle, static_cast<std::uint8_t>(L),
                                          O.PlotLayers[L]);
    for (int L = 1; L <= OutputLayerCount; ++L)
        QueryBoardOutputOptionsFlipLayers(Mode, Handle, static_cast<std::uint8_t>(L),
                                          O.FlipLayers[L]);
    return Result;
}

std::int32_t TPcbBoard::SyncGerberOptions(SyncMode Mode) {
    TBoardGerberOptions& G = GerberOptions;
    return QueryBoardGerberOptions(Mode, Handle, G.Byte1, G.Byte2, G.Byte3, G.Byte4, G.Byte5,
                                   G.Byte6, G.Byte7, G.Long1, G.Long2, G.Long3, G.Long4, G.Long5,
                                   G.String1, G.Long6, G.Byte8, G.Byte9, G.Long7, G.Long8);
}

std::int32_t TPcbBoard::SyncPrinterOptions(SyncMode Mode) {
    TBoardPrinterOptions& P = PrinterOptions;
    std::int32_t Result = QueryBoardPrinterOptions(
        Mode, Handle, P.String1, P.String2, P.String3, P.Byte1, P.Byte2, P.Byte3, P.Byte4,
        P.Byte5, P.Byte6, P.Long1, P.Real1, P.Real2, P.Real3, P.Block1, P.Byte7, P.Byte8, P.Real4,
        P.Real5, P.Real6, P.Long2, P.Long3, P.Byte9, P.Byte10, P.Byte11, P.Byte12, P.Byte13);
    // Pens are counted from 1, so entry 0 of PlotterPens is never exchanged with the host.
    for (std::int32_t Pen = 1; Pen <= PlotterPenCount; ++Pen)
        QueryBoardPrinterOptionsPlotterPen(Mode, Handle, Pen, P.PlotterPens[Pen].Long1,
                                           P.PlotterPens[Pen].Long2);
    for (unsigned L = 1; L <= MaxLayer; ++L)
        QueryBoardPrinterOptionsCompositeLayer(Mode, Handle, static_cast<std::uint8_t>(L),
                                               P.CompositeLong1[L], P.CompositeLong2[L],
                                               P.CompositeByte1[L], P.CompositeLong3[L]);
    return Result;
}

std::int32_t TPcbBoard::SyncPlacerOptions(SyncMode Mode) {
    TBoardPlacerOptions& P = PlacerOptions;
    return QueryBoardAdvancedPlacerOptions(Mode, Handle, P.String1, P.String2, P.Byte1, P.Byte2,
                                           P.Byte3, P.Byte4);
}

std::int32_t TPcbBoard::SyncEcoOptions(SyncMode Mode) {
    return QueryBoardEngineeringChangeOrderOptions(Mode, Handle, EcoOptions.Byte1,
                                                   EcoOptions.String1);
}

void TPcbBoard::SyncLayerPairs(SyncMode Mode) {
    // A write sends the pairs already held, by position. Neither their number nor their Name goes
    // to the host, so the list should match the host's from an earlier Read.
    if (Mode != Read) {
        std::int32_t Index = 0;
        for (auto& Pair : LayerPairs) {
            QueryBoardLayerPairAt(Mode, Handle, Index, Pair->Layer1, Pair->Layer2,
                                  Pair->HostByte1, Pair->HostByte2);
            ++Index;
        }
        return;
    }

    // Destroys the old pair objects, so any pointer to one from before a Read is invalid
    // afterwards.
    LayerPairs.clear();
    std::int32_t Count = 0;
    // A failed count is taken as 0 pairs, and a negative one also makes the loop run zero times.
    std::int32_t N = QueryBoardLayerPairsCount(Handle, Count) == 0 ? Count : 0;
    for (std::int32_t I = 0; I < N; ++I) {
        auto Pair = std::make_unique<TPcblayerPair>();
        QueryBoardLayerPairAt(Mode, Handle, I, Pair->Layer1, Pair->Layer2, Pair->HostByte1,
                              Pair->HostByte2);
        // Needs Layer1 and Layer2, so it has to follow the query that fills them.
        NameLayerPair(*Pair);
        LayerPairs.push_back(std::move(Pair));
    }
}

// ---------------------------------------------------------------- layer stack

TLayerObject* TPcbBoard::LayerObject(unsigned Layer) const {
    // Links and pair layers come from the host, so any byte may arrive here; 0 and values above
    // MaxLayer give null instead of an index outside the array.
    if (Layer < 1 || Layer > MaxLayer) return nullptr;
    return LayerObjects[Layer].get();
}

TLayerObject* TPcbBoard::StackTop() const {
    // If several layers have no predecessor, the lowest layer number wins. If none has one of 0,
    // as in a closed ring, there is no top and each walk is empty.
    for (unsigned L = 1; L <= MaxLayer; ++L)
        if (LayerObjects[L] && LayerObjects[L]->PrevLayer == 0) return LayerObjects[L].get();
    return nullptr;
}

TLayerObject* TPcbBoard::NextInStack(const TLayerObject* O) const {
    if (!O || O->NextLayer == 0) return nullptr;
    return LayerObject(O->NextLayer);
}

// The host's links may form a loop: the walk visits each layer object at most
// once (so at most 82) and ends at the first one it meets again.
int TPcbBoard::StackPosition(const Pcbtypes::LayerSet& S, const TLayerObject* O) const {
    // Position 0 means that O is null or its layer is not in S; real positions start at 1.
    if (!O || !S.contains(O->Layer)) return 0;
    bool Visited[MaxLayer + 1] = {};
    int Count = 0;
    bool Met = false;
    // Only members of S are counted, though the walk passes through all layers. In a chain A, B, C
    // with B outside S, C has position 2. If O is not on the chain, the result is the number of
    // members passed before the walk ended.
    for (const TLayerObject* Cur = StackTop(); Cur && !Met; Cur = NextInStack(Cur)) {
        // Layer objects sit at the index of their layer; a moved one is not trusted.
        const unsigned L = Cur->Layer;
        if (L < 1 || L > MaxLayer || Visited[L]) break;
        Visited[L] = true;
        if (S.contains(L)) ++Count;
        // Tested after the count, so O itself is included and a top layer in S gets 1.
        Met = Cur == O;
    }
    return Count;
}

// A pair layer outside 1..82 has no layer object: position 0 and an empty name part.
void TPcbBoard::NameLayerPair(TPcblayerPair& Pair) const {
    const Pcbtypes::LayerSet Copper = Pcbtypes::SignalLayers + Pcbtypes::InternalPlaneLayers;
    const TLayerObject* O1 = LayerObject(Pair.Layer1);
    const TLayerObject* O2 = LayerObject(Pair.Layer2);
    int P1 = StackPosition(Copper, O1);
    int P2 = StackPosition(Copper, O2);
    // Puts the upper layer first in the name: positions 4 and 1 are swapped, equal ones keep their
    // order, and a layer at position 0 goes before one that has a position. Only the local
    // pointers change places; Layer1 and Layer2 stay as the host gave them.
    if (P1 > P2) std::swap(O1, O2);
    std::string Joined;
    if (O1) Joined += O1->Name.view();
    Joined += " - ";
    if (O2) Joined += O2->Name.view();
    Pair.Name.assign(Joined);  // cut to 255
}
