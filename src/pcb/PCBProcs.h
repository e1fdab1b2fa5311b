// Binding of the host PCB editor library (Tamsek.dll) by name, one wrapper per
// entry point the plug-in calls, and the unit, angle and layer conversions.
//
// Wrappers take the host's parameters in the host's order. A `var` parameter is
// a reference to the caller's field; an opaque block is the address of the
// caller's field. A wrapper whose entry point is missing returns its default
// (0, or 1 for the few list calls) and touches none of its reference fields.
#pragma once

#include <cstdint>

#include "CountedString.h"
#include "pcb/Pcbtypes.h"

// Only pointers to these classes appear below, so forward declarations are enough here. Code that
// dereferences or deletes such a pointer must include the full class definition.
class TPCBObject;
class TPcbTrack;
class TPcbComponent;

namespace PCBProcs {

// Module handle of Tamsek.dll; null when the library is not loaded in the process.
extern void* PcbApiModule;

// Looks up every entry point of the library (the library is never loaded or freed here).
void BindPcbApi();
void InitializePCBProcs();
void FinalizePCBProcs();

// Pointer := the library's export of that name, or null.
void ResolvePcbApiEntry(void*& Pointer, const char* Name);

// Object identity and creation
std::uint8_t GetObjectIdFromObjectHandle(PcbHandle Handle);
// The ObjectKind overload on the next line only casts to the byte and calls this one, so both
// behave alike. A missing entry point gives handle 0, which TPcbBoard::AddObject turns into result
// 1 without calling the host.
PcbHandle CreateObject(std::uint8_t Kind);
inline PcbHandle CreateObject(ObjectKind Kind) { return CreateObject(static_cast<std::uint8_t>(Kind)); }

// Progress bar
void Percent_Init(const String255& Text, std::int32_t Total);
// None of the three progress calls takes or returns a handle, so two bars running at once could
// not be told apart through this interface.
void Percent_Update();
void Percent_Finish();

// Board
PcbHandle GetBoardHandleFromFullFileName(const String255& FileName);
// Mode sets the direction for one and the same field list: with Read the host fills the
// references, in the other modes their current contents are what it is given. Before a write each
// field must therefore hold the value it should have, normally from an earlier Read, because there
// is no way to send just one of them.
std::int32_t QueryBoard(SyncMode Mode, PcbHandle Board, std::int32_t& HostLong1, String255& HostString1,
                        std::uint8_t& HostByte1, std::int32_t& HostLong2, std::int32_t& HostLong3,
                        std::int32_t& HostLong4, std::int32_t& HostLong5, std::uint8_t& HostByte2,
                        std::uint8_t& HostByte3, std::int32_t& HostLong6);
// The void* arguments lose all type checking: swapping two of them, or passing the address of
// something smaller, still compiles. TPcbBoard::SyncGrids treats Real2 and Real5 as 8 bytes and
// writes 8 more at offset 8 of each RealPair, so a pair block needs at least 16 bytes.
std::int32_t QueryBoardGridsEx(SyncMode Mode, PcbHandle Board, std::uint8_t& Byte1, std::uint8_t& Byte2,
                               std::uint8_t& Byte3, std::uint8_t& Byte4, void* Real1, void* RealPair1,
                               void* Real2, void* Real3, std::int32_t& Long1, std::uint8_t& Byte5,
                               void* Real4, void* RealPair2, void* Real5, void* Real6);
// Count is meaningful only when the result is 0. TPcbBoard::SyncLayerPairs sets it to 0 first and
// ignores it on any other result, so a missing entry point ends as an empty list whichever default
// is returned.
std::int32_t QueryBoardLayerPairsCount(PcbHandle Board, std::int32_t& Count);
// Index is zero-based: with a count of 3 the board asks for 0, 1 and 2. On a Read the four bytes
// belong to that one pair, so each index needs its own set of fields.
std::int32_t QueryBoardLayerPairAt(SyncMode Mode, PcbHandle Board, std::int32_t Index, std::uint8_t& Layer1,
                                   std::uint8_t& Layer2, std::uint8_t& HostByte1, std::uint8_t& HostByte2);
std::int32_t QueryBoardEngineeringChangeOrderOptions(SyncMode Mode, PcbHandle Board, std::uint8_t& Byte1,
                                                     String255& String1);
// Twenty-two neighbouring parameters share the type std::uint8_t&, so position is all that tells
// them apart. Two exchanged arguments compile silently and cross two options on a read as well as
// on a write.
std::int32_t QueryBoardOutputOptions(SyncMode Mode, PcbHandle Board, std::int32_t& Long1, std::int32_t& Long2,
                                     std::uint8_t& Byte1, std::uint8_t& Byte2, std::uint8_t& Byte3,
                                     std::uint8_t& Byte4, std::uint8_t& Byte5, std::uint8_t& Byte6,
                                     std::uint8_t& Byte7, std::uint8_t& Byte8, std::uint8_t& Byte9,
                                     std::uint8_t& Byte10, std::uint8_t& Byte11, std::uint8_t& Byte12,
                                     std::uint8_t& Byte13, std::uint8_t& Byte14, std::uint8_t& Byte15,
                                     std::uint8_t& Byte16, std::uint8_t& Byte17, std::uint8_t& Byte18,
                                     std::uint8_t& Byte19, std::uint8_t& Byte20, std::uint8_t& Byte21,
                                     std::uint8_t& Byte22);
// Handles one layer per call, so the whole table takes a loop. TPcbBoard::SyncOutputOptions runs
// Layer from 1 to OutputLayerCount and uses the same number as the array index;
// QueryBoardOutputOptionsFlipLayers follows the same pattern.
std::int32_t QueryBoardOutputOptionsPlotLayers(SyncMode Mode, PcbHandle Board, std::uint8_t Layer,
                                               std::uint8_t& PlotLayer);
std::int32_t QueryBoardOutputOptionsFlipLayers(SyncMode Mode, PcbHandle Board, std::uint8_t Layer,
                                               std::uint8_t& FlipLayer);
std::int32_t QueryBoardAdvancedPlacerOptions(SyncMode Mode, PcbHandle Board, String255& String1,
                                             String255& String2, std::uint8_t& Byte1, std::uint8_t& Byte2,
                                             std::uint8_t& Byte3, std::uint8_t& Byte4);
// The suffixes count per type and not by position: String1 sits between Long5 and Long6, and Byte8
// and Byte9 come before Long7. Regrouping the parameters by type would break the match with the
// host's order.
std::int32_t QueryBoardGerberOptions(SyncMode Mode, PcbHandle Board, std::uint8_t& Byte1, std::uint8_t& Byte2,
                                     std::uint8_t& Byte3, std::uint8_t& Byte4, std::uint8_t& Byte5,
                                     std::uint8_t& Byte6, std::uint8_t& Byte7, std::int32_t& Long1,
                                     std::int32_t& Long2, std::int32_t& Long3, std::int32_t& Long4,
                                     std::int32_t& Long5, String255& String1, std::int32_t& Long6,
                                     std::uint8_t& Byte8, std::uint8_t& Byte9, std::int32_t& Long7,
                                     std::int32_t& Long8);
// Seven of the arguments are untyped addresses: Real1 to Real3, Block1, then Real4 to Real6. The
// compiler cannot notice Block1 standing in the place of a real, so check these positions by hand
// after any edit to the call.
std::int32_t QueryBoardPrinterOptions(SyncMode Mode, PcbHandle Board, String255& String1, String255& String2,
                                      String255& String3, std::uint8_t& Byte1, std::uint8_t& Byte2,
                                      std::uint8_t& Byte3, std::uint8_t& Byte4, std::uint8_t& Byte5,
                                      std::uint8_t& Byte6, std::int32_t& Long1, void* Real1, void* Real2,
                                      void* Real3, void* Block1, std::uint8_t& Byte7, std::uint8_t& Byte8,
                                      void* Real4, void* Real5, void* Real6, std::int32_t& Long2,
                                      std::int32_t& Long3, std::uint8_t& Byte9, std::uint8_t& Byte10,
                                      std::uint8_t& Byte11, std::uint8_t& Byte12, std::uint8_t& Byte13);
// Pen is passed by value and selects the entry; the two longs are its data. The board numbers pens
// from 1 to PlotterPenCount, not from 0.
std::int32_t QueryBoardPrinterOptionsPlotterPen(SyncMode Mode, PcbHandle Board, std::int32_t Pen,
                                                std::int32_t& Long1, std::int32_t& Long2);
// The four references describe the single layer given by Layer. The board keeps them in four
// parallel arrays indexed by layer number, 1 to MaxLayer.
std::int32_t QueryBoardPrinterOptionsCompositeLayer(SyncMode Mode, PcbHandle Board, std::uint8_t Layer,
                                                    std::int32_t& CompositeLong1, std::int32_t& CompositeLong2,
                                                    std::uint8_t& CompositeByte1, std::int32_t& CompositeLong3);
// The numbering starts at HostByte2 and HostLong6, so a suffix is not an argument position. The
// ten strings come in two runs, HostString1 to 4 and 5 to 10, with bytes and longs between them.
std::int32_t QueryRule(SyncMode Mode, PcbHandle Handle, std::uint8_t& HostByte2, std::uint8_t& HostByte3,
                       std::uint8_t& HostByte4, std::uint8_t& HostByte5, std::uint8_t& HostByte6,
                       std::uint8_t& HostByte7, std::uint8_t& HostByte8, String255& HostString1,
                       String255& HostString2, String255& HostString3, String255& HostString4,
                       std::uint8_t& HostByte9, std::uint8_t& HostByte10, std::int32_t& HostLong6,
                       std::int32_t& HostLong7, std::int32_t& HostLong8, std::int32_t& HostLong9,
                       String255& HostString5, String255& HostString6, String255& HostString7,
                       String255& HostString8, String255& HostString9, String255& HostString10);

// Layers
std::int32_t QueryLayer(SyncMode Mode, std::uint8_t Layer, PcbHandle Board, String255& Name,
                        std::int32_t& CopperThickness, std::uint8_t& HostByte1, std::uint8_t& HostByte2,
                        std::uint8_t& PrevLayer, std::uint8_t& NextLayer, std::uint8_t& HostByte3);
// Matches QueryLayer up to NextLayer, but ends in a net name where QueryLayer ends in a byte.
// TInternalPlane::Sync calls this one and TLayerObject::Sync the other. In both, a PrevLayer or
// NextLayer of 0 is read by the board as the end of the layer chain.
std::int32_t QueryInternalPlane(SyncMode Mode, std::uint8_t Layer, PcbHandle Board, String255& Name,
                                std::int32_t& CopperThickness, std::uint8_t& HostByte1, std::uint8_t& HostByte2,
                                std::uint8_t& PrevLayer, std::uint8_t& NextLayer, String255& NetName);
// Both layer Sync methods call this right after the layer query and drop its result, so a failure
// here does not show in what they return. Constant is a real double&, unlike the opaque Real
// arguments of the board options.
std::int32_t QueryLayerDielectric(SyncMode Mode, std::uint8_t Layer, PcbHandle Board, String255& Material,
                                  std::uint8_t& HostByte1, double& Constant, std::int32_t& Height);
// Both dielectrics travel in one call, the _1 fields first and then the _2 fields. Changing one of
// them therefore also sends the other, which must hold its current values.
std::int32_t QueryBoardExternalDielectrics(SyncMode Mode, PcbHandle Board, String255& Material1,
                                           std::uint8_t& HostByte1_1, double& Constant1, std::int32_t& Height1,
                                           String255& Material2, std::uint8_t& HostByte1_2, double& Constant2,
                                           std::int32_t& Height2);
// The two byte fields may be the same variable.
std::int32_t QueryBoardLayerInfo(SyncMode Mode, PcbHandle Board, std::uint8_t Layer, std::uint8_t& Byte1,
                                 std::uint8_t& Byte2, std::int32_t& LayerInfo);

// Primitives
std::int32_t QueryPrimitive(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                            PcbLayer& Layer, std::int32_t& HostLong1, std::int32_t& HostLong2,
                            std::uint8_t& HostByte1);
// The six fields from Flags to HostLong2 open the lists for fills, arcs, texts, vias, tracks and
// pads in this same order. QueryPrimitive carries the same names but puts HostByte1 after
// HostLong2, so its argument list cannot be copied from the others.
std::int32_t QueryFill(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                       PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                       Coord& X, Coord& Y, Coord& X2, Coord& Y2, std::int32_t& HostLong3, double& Rotation);
std::int32_t QueryArc(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                      PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                      Coord& X, Coord& Y, Coord& Radius, double& StartAngle, double& EndAngle, Coord& LineWidth,
                      std::int32_t& HostLong3);
// HostLong6 comes before HostLong4 and HostLong5, so the suffixes do not follow the order of the
// arguments. Text has capacity 254; a counted string of another capacity is a different type and
// cannot bind to this reference.
std::int32_t QueryText(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                       PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                       Coord& X, Coord& Y, Coord& Height, std::int32_t& HostLong6, double& Rotation,
                       std::uint8_t& Mirrored, CountedString<254>& Text, Coord& Width, std::int32_t& HostLong4,
                       std::int32_t& HostLong5);
std::int32_t QueryVia(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                      PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                      Coord& X, Coord& Y, Coord& Size, Coord& HoleSize, PcbLayer& StartLayer, PcbLayer& EndLayer);
std::int32_t QueryTrack(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                        PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                        Coord& X, Coord& Y, Coord& X2, Coord& Y2, Coord& Width, std::int32_t& HostLong3,
                        std::int32_t& HostLong4, std::int32_t& HostLong5);
// Sizes come as X and Y pairs for top, middle and bottom, then the hole, then the three shapes in
// the same top, middle, bottom order. Name has capacity 20, far less than the String255 used for
// net and class names.
std::int32_t QueryPad(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                      PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1, std::int32_t& HostLong2,
                      Coord& X, Coord& Y, Coord& TopXSize, Coord& TopYSize, Coord& MidXSize, Coord& MidYSize,
                      Coord& BotXSize, Coord& BotYSize, Coord& HoleSize, std::uint8_t& TopShape,
                      std::uint8_t& MidShape, std::uint8_t& BotShape, CountedString<20>& Name,
                      std::uint8_t& HostByte2, std::uint8_t& HostByte3, double& Rotation);
// Without a Mode parameter this call and QueryPadOrViaSizeOnLayer only bring values back; writing
// goes through the two setters below, which take their values by copy. If the entry point is
// missing the references stay as they were, so give them a defined value before the call.
std::int32_t QueryPadOrViaShapeOnLayer(PcbHandle Handle, PcbLayer Layer, std::uint8_t& Shape);
std::int32_t QueryPadOrViaSizeOnLayer(PcbHandle Handle, PcbLayer Layer, Coord& XSize, Coord& YSize);
std::int32_t SetPadShapeOnLayer(PcbHandle Handle, PcbLayer Layer, std::uint8_t Shape);
std::int32_t SetPadSizeOnLayer(PcbHandle Handle, PcbLayer Layer, Coord XSize, Coord YSize);
std::int32_t QueryPadStackMode(SyncMode Mode, PcbHandle Handle, std::uint8_t& StackMode);

// Group objects
std::int32_t QueryCoordinate(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                             std::uint8_t& HostByte1, Coord& X, Coord& Y, PcbLayer& Layer, std::int32_t& HostLong6,
                             std::int32_t& HostLong7, std::int32_t& HostLong8, std::int32_t& HostLong9,
                             std::int32_t& HostLong10, std::int32_t& HostLong11);
// Layer stands after HostLong7 here, while QueryCoordinate has it directly after Y. The two lists
// look alike but cannot share a call.
std::int32_t QueryDimension(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                            std::uint8_t& HostByte1, Coord& X, Coord& Y, std::int32_t& HostLong6,
                            std::int32_t& HostLong7, PcbLayer& Layer, std::int32_t& HostLong8,
                            std::int32_t& HostLong9, std::int32_t& HostLong10, std::int32_t& HostLong11,
                            std::int32_t& HostLong12, std::uint8_t& HostByte2);
// The suffixes go on where QueryDimension stops, at HostLong12 and HostByte2, so one object can
// hold both sets without a name clash. Neither call covers the fields of the other, and a full
// transfer needs both.
std::int32_t QueryExtDimension(SyncMode Mode, PcbHandle Handle, std::uint8_t& HostByte3, std::int32_t& HostLong13,
                               std::int32_t& HostLong14, std::int32_t& HostLong15, std::uint8_t& HostByte4,
                               std::int32_t& HostLong16, String255& HostString1, std::uint8_t& HostByte5,
                               std::int32_t& HostLong17, String255& HostString2, String255& HostString3,
                               void* HostReal1, std::int32_t& HostLong18, std::int32_t& HostLong19,
                               std::int32_t& HostLong20, std::uint8_t& HostByte6, std::int32_t& HostLong21,
                               std::int32_t& HostLong22, std::int32_t& HostLong23);
// Set Count to 0 before the call. A missing entry point leaves it untouched, and a leftover value
// would then drive a loop over References_At.
std::int32_t References_Count(PcbHandle Handle, std::int32_t& Count);
std::int32_t References_At(SyncMode Mode, PcbHandle Handle, std::int32_t Index, std::int32_t& Long1,
                           std::int32_t& Long2, std::int32_t& Long3, std::int32_t& Long4);
// HostBlock is a bare address with no size beside it. The caller's field has to be as large as the
// block the host expects, and nothing in the signature checks that.
std::int32_t QueryPolygon(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                          PcbLayer& Layer, std::int32_t& HostLong1, std::uint8_t& HostByte1,
                          std::uint8_t& HostByte2, std::uint8_t& HostByte3, std::uint8_t& HostByte4,
                          std::int32_t& HostLong6, std::int32_t& HostLong7, std::uint8_t& HostByte5,
                          std::uint8_t& HostByte6, std::int32_t& HostLong8, std::uint8_t& HostByte7,
                          std::int32_t& HostLong9, void* HostBlock);
// The two text handles are references, so a Read replaces them with handles of other objects and a
// write passes back whatever they hold. Pattern has capacity 250, not 255.
std::int32_t QueryComponent(SyncMode Mode, PcbHandle Handle, std::uint16_t& Flags, std::uint16_t& HostWord1,
                            PcbLayer& Layer, std::uint8_t& HostByte1, PcbHandle& NameTextHandle,
                            PcbHandle& CommentTextHandle, CountedString<250>& Pattern, std::uint8_t& HostByte2,
                            std::uint8_t& HostByte3, Coord& X, Coord& Y, std::int32_t& HostLong6,
                            double& Rotation, std::uint8_t& HostByte4);
// Component data is spread over five entry points, this one carrying on the numbering at HostLong7
// and HostByte5. Each is bound by name, so one can be absent while the rest work; the fields of
// the absent one then keep their earlier values.
std::int32_t QueryComponentEx(SyncMode Mode, PcbHandle Handle, std::int32_t& HostLong7, std::uint8_t& HostByte5,
                              std::uint8_t& HostByte6, std::uint8_t& HostByte7);
std::int32_t QueryComponentSourceLinks(SyncMode Mode, PcbHandle Handle, String255& SourceLink1,
                                       String255& SourceLink2, String255& SourceLink3, String255& SourceLink4,
                                       String255& SourceLink5, String255& SourceLink6, String255& SourceLink7);
std::int32_t QueryComponentChannelOffset(SyncMode Mode, PcbHandle Handle, std::int32_t& ChannelOffset);
std::int32_t QueryComponentKind(SyncMode Mode, PcbHandle Handle, std::uint8_t& ComponentKind);
// From here to QueryClass the lists have neither Flags nor a Layer and begin at HostWord1, unlike
// the primitives above.
std::int32_t QueryFromTo(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, Coord& X, Coord& Y,
                         std::uint8_t& HostByte2, Coord& X2, Coord& Y2, std::uint8_t& HostByte3,
                         std::int32_t& HostLong1);
std::int32_t QueryManualFromTo(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, String255& HostString1,
                               String255& HostString2, String255& HostString3, std::int32_t& HostLong6);
std::int32_t QueryNet(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, String255& Name,
                      std::uint8_t& HostByte2, std::uint8_t& HostByte3);
// The name comes last here, after the two bytes, whereas QueryNet has it before them.
std::int32_t QueryClass(SyncMode Mode, PcbHandle Handle, std::uint16_t& HostWord1, std::uint8_t& HostByte2,
                        std::uint8_t& HostByte3, String255& Name);
// Members are named by string, not by handle. The only removal declared here is
// RemoveAllMembersFromClass, so dropping one member means reading the names, clearing the class
// and adding the others again.
std::int32_t AddMemberToClass(PcbHandle Handle, const String255& MemberName);
std::int32_t GetMemberFromClassAt(PcbHandle Handle, std::int32_t Index, String255& MemberName);
std::int32_t RemoveAllMembersFromClass(PcbHandle Handle);

// Containers and object actions
std::int32_t AddObjectToContainer(PcbHandle Container, PcbHandle Object);
// No Mode parameter: the rectangle is only read, as two corner points. A missing entry point
// leaves all four coordinates unchanged.
std::int32_t QueryObjectBoundingRectangle(PcbHandle Handle, Coord& X1, Coord& Y1, Coord& X2, Coord& Y2);
std::int32_t QueryObjectImport_FromUser(PcbHandle Handle);
std::int32_t QueryObjectGraphicallyInvalidate(PcbHandle Handle);
// Returns nothing, so a caller cannot learn of a missing entry point; BitField2 simply keeps its
// value. This field is 8 bits wide while BitField3 is 16, so the two variables are not
// interchangeable.
void GetObjectBitField2(SyncMode Mode, PcbHandle Handle, std::uint8_t& BitField2);
void GetObjectBitField3(SyncMode Mode, PcbHandle Handle, std::uint16_t& BitField3);

// Conversions
double DegToRad(double Degrees);        // rounded once from the extended product
// One mil is 10000 units, so 12.5 mils give 125000.0. The result stays a double, which lets a
// caller go on computing before a single final RoundToCoord.
double MilsToCoordReal(double Mils);    // Mils * 10000, unrounded
// The 32-bit limit lies at about 214748.36 mils: 300000 mils would be 3000000000 units and come
// back as 2147483647.
Coord MilsToCoord(double Mils);         // nearest, ties to even; saturates outside 32 bits, NaN gives 0
// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Adding 0.5 and
// truncating would give other results.
Coord RoundToCoord(double Value);       // the rounding of MilsToCoord, for any real
// Takes compact numbers only, so do not apply it to a value that is already a host layer: 82 is a
// valid board layer but gives 0 here. A result of 0 has no layer object on the board.
PcbLayer RenumberLayer(std::uint8_t Layer);  // compact 0..42 to host layers; others give 0

// Object factory and the module's spare mirrors (PcbFactory.cpp).
TPCBObject* CreateWrapperForHandle(PcbHandle Handle);
String255 GetHandleText(PcbHandle Handle);
// A plain global pointer, shared and reassignable by all code that includes this header, so do not
// count on it staying the same across calls into other modules.
extern TPcbTrack* SpareTrack;
extern TPcbComponent* SpareComponent;

}  // namespace PCBProcs
