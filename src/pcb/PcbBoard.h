// Mirror of one host board document: the board record, the 82 layer objects
// of its stack, the drill layer pairs, the grid and option blocks and the two
// external dielectrics.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "CountedString.h"
#include "pcb/Pcbtypes.h"

// Dielectric record of a layer object and of the board's two outer faces.
struct TDielectric {
    String255 Material{"FR-4"};
    std::uint8_t HostByte1 = 1;
    double Constant = 4.8;
    Coord Height = 126000;  // 12.6 mil
};

// One host layer. It has no host handle of its own: the host addresses it by
// board handle and layer number.
class TLayerObject {
public:
    TLayerObject(PcbHandle BoardHandle, PcbLayer Layer);
    virtual ~TLayerObject() = default;
    TLayerObject(const TLayerObject&) = delete;
    TLayerObject& operator=(const TLayerObject&) = delete;

    // Exchanges the layer with the host; the result is that of the layer call.
    virtual std::int32_t Sync(SyncMode Mode);

    PcbHandle BoardHandle = 0;
    PcbLayer Layer = 0;
    String255 Name;
    Coord CopperThickness = 14000;  // 1.4 mil
    TDielectric Dielectric;
    std::uint8_t HostByte1 = 0;
    std::uint8_t HostByte2 = 0;
    PcbLayer PrevLayer = 0;  // 0: this is the top of the stack
    PcbLayer NextLayer = 0;  // 0: this is the bottom of the stack
    std::uint8_t HostByte3 = 0;
};

class TInternalPlane : public TLayerObject {
public:
    TInternalPlane(PcbHandle BoardHandle, PcbLayer Layer);

    std::int32_t Sync(SyncMode Mode) override;

    String255 NetName{"(No Net)"};
};

// One drill layer pair. HostByte2 is held before HostByte1, while the host
// exchanges HostByte1 first.
class TPcblayerPair {
public:
    TPcblayerPair() = default;

    String255 Name;
    PcbLayer Layer1 = 0;
    PcbLayer Layer2 = 0;
    std::uint8_t HostByte2 = 0;
    std::uint8_t HostByte1 = 0;
};

// The 8-byte reals and 16-byte pairs are the host's; they are only copied.
struct TBoardGrids {
    std::uint8_t Byte1 = 0, Byte2 = 0, Byte3 = 0, Byte4 = 0;
    std::uint8_t Real1[8] = {};
    std::uint8_t RealPair1[16] = {};
    std::uint8_t Real2[8] = {};
    std::uint8_t Real3[8] = {};
    std::int32_t Long1 = 0;
    std::uint8_t Byte5 = 0;
    std::uint8_t Real4[8] = {};
    std::uint8_t RealPair2[16] = {};
    std::uint8_t Real5[8] = {};
    std::uint8_t Real6[8] = {};
};

constexpr int OutputLayerCount = 109;

struct TBoardOutputOptions {
    std::int32_t Long1 = 0, Long2 = 0;
    std::uint8_t Byte1 = 0, Byte2 = 0, Byte3 = 0, Byte4 = 0, Byte5 = 0, Byte6 = 0, Byte7 = 0,
                 Byte8 = 0, Byte9 = 0, Byte10 = 0, Byte11 = 0, Byte12 = 0, Byte13 = 0, Byte14 = 0,
                 Byte15 = 0, Byte16 = 0, Byte17 = 0, Byte18 = 0, Byte19 = 0, Byte20 = 0,
                 Byte21 = 0, Byte22 = 0;
    // Indexed 1..109; entry 0 is unused.
    std::uint8_t PlotLayers[OutputLayerCount + 1] = {};
    std::uint8_t FlipLayers[OutputLayerCount + 1] = {};
};

struct TBoardGerberOptions {
    std::uint8_t Byte1 = 0, Byte2 = 0, Byte3 = 0, Byte4 = 0, Byte5 = 0, Byte6 = 0, Byte7 = 0;
    std::int32_t Long1 = 0, Long2 = 0, Long3 = 0, Long4 = 0, Long5 = 0;
    String255 String1;
    std::int32_t Long6 = 0;
    std::uint8_t Byte8 = 0, Byte9 = 0;
    std::int32_t Long7 = 0, Long8 = 0;
};

struct TPlotterPen {
    std::int32_t Long1 = 0;
    std::int32_t Long2 = 0;
};

constexpr int PlotterPenCount = 8;

struct TBoardPrinterOptions {
    String255 String1, String2, String3;
    std::uint8_t Byte1 = 0, Byte2 = 0, Byte3 = 0, Byte4 = 0, Byte5 = 0, Byte6 = 0;
    std::int32_t Long1 = 0;
    std::uint8_t Real1[8] = {};
    std::uint8_t Real2[8] = {};
    std::uint8_t Real3[8] = {};
    std::uint8_t Block1[22] = {};
    std::uint8_t Byte7 = 0, Byte8 = 0;
    std::uint8_t Real4[8] = {};
    std::uint8_t Real5[8] = {};
    std::uint8_t Real6[8] = {};
    std::int32_t Long2 = 0, Long3 = 0;
    std::uint8_t Byte9 = 0, Byte10 = 0, Byte11 = 0, Byte12 = 0, Byte13 = 0;
    // Indexed 1..8 and 1..82; entry 0 is unused.
    TPlotterPen PlotterPens[PlotterPenCount + 1] = {};
    std::int32_t CompositeLong1[MaxLayer + 1] = {};
    std::int32_t CompositeLong2[MaxLayer + 1] = {};
    std::uint8_t CompositeByte1[MaxLayer + 1] = {};
    std::int32_t CompositeLong3[MaxLayer + 1] = {};
};

struct TBoardPlacerOptions {
    String255 String1, String2;
    std::uint8_t Byte1 = 0, Byte2 = 0, Byte3 = 0, Byte4 = 0;
};

struct TBoardEcoOptions {
    std::uint8_t Byte1 = 0;
    String255 String1;
};

class TPcbBoard {
public:
    explicit TPcbBoard(PcbHandle Handle);
    virtual ~TPcbBoard();
    TPcbBoard(const TPcbBoard&) = delete;
    TPcbBoard& operator=(const TPcbBoard&) = delete;

    // Exchanges the whole board; the result is that of the board record call.
    virtual std::int32_t Sync(SyncMode Mode);

    // Places a host object on the board; 1 without a host call for handle 0.
    std::int32_t AddObject(PcbHandle Object);

    // The layer stack, walked through PrevLayer/NextLayer. A link outside
    // 1..82 names no layer object.
    TLayerObject* StackTop() const;
    TLayerObject* NextInStack(const TLayerObject* O) const;
    int StackPosition(const Pcbtypes::LayerSet& S, const TLayerObject* O) const;

    // The layer object of a layer number, or none outside 1..82.
    TLayerObject* LayerObject(unsigned Layer) const;

    // Names a pair from the stack positions of its layers over the copper layers.
    void NameLayerPair(TPcblayerPair& Pair) const;

    std::int32_t SyncGrids(SyncMode Mode);
    std::int32_t SyncOutputOptions(SyncMode Mode);
    std::int32_t SyncGerberOptions(SyncMode Mode);
    std::int32_t SyncPrinterOptions(SyncMode Mode);
    std::int32_t SyncPlacerOptions(SyncMode Mode);
    std::int32_t SyncEcoOptions(SyncMode Mode);
    void SyncLayerPairs(SyncMode Mode);

    PcbHandle Handle = 0;
    std::int32_t HostLong1 = 0;
    String255 HostString1;
    std::uint8_t HostByte1 = 0;
    std::int32_t HostLong2 = 0, HostLong3 = 0, HostLong4 = 0, HostLong5 = 0;
    std::uint8_t HostByte2 = 0, HostByte3 = 0;
    std::int32_t HostLong6 = 0;
    TDielectric ExternalDielectric1;
    TDielectric ExternalDielectric2;
    // Indexed by layer 1..82; entry 0 stays empty.
    std::array<std::unique_ptr<TLayerObject>, MaxLayer + 1> LayerObjects;
    std::vector<std::unique_ptr<TPcblayerPair>> LayerPairs;
    std::int32_t LayerInfo[MaxLayer + 1] = {};
    TBoardGrids Grids;
    TBoardOutputOptions OutputOptions;
    TBoardGerberOptions GerberOptions;
    TBoardPrinterOptions PrinterOptions;
    TBoardPlacerOptions PlacerOptions;
    TBoardEcoOptions EcoOptions;
};
