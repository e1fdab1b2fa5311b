// Mirror classes of host PCB primitives: an in-process copy of one host object's
// fields, exchanged with the host object by Sync. The host owns the object;
// a mirror never creates or destroys it.
#pragma once

#include <cstdint>

#include "CountedString.h"
#include "pcb/Pcbtypes.h"

// Gives callers one interface over several kinds of PCB primitive: the base class declares the
// accessors of them all, and each derived class overrides those its own fields can answer. Work
// runs in a cycle: build a mirror on a handle, fill it with Sync(Read), change fields directly or
// through setters, then hand them back with Sync(Write). Write covers every field, so values read
// earlier also replace what the host has changed since. Code holding a TPCBObject pointer can ask
// for a property the kind lacks without a cast, because the base getters answer with neutral
// defaults.
class TPCBObject {
public:
    // A PcbHandle is a plain 32-bit integer, so explicit keeps a stray number from turning into a
    // mirror by conversion.
    explicit TPCBObject(PcbHandle Handle);
    // Virtual, so that deleting a mirror through a TPCBObject pointer also destroys the strings
    // and other fields of the derived class.
    virtual ~TPCBObject();

    // A copy would be a second set of fields for the same handle, and the last one written would
    // win. Deleting the copy operations also rules out moves, so containers have to hold mirrors
    // by pointer.
    TPCBObject(const TPCBObject&) = delete;
    TPCBObject& operator=(const TPCBObject&) = delete;

    // Fields in the host's terms; public, callers read and write them directly.
    PcbHandle Handle = 0;
    // The kind numbers are the host's and jump from 15 to 21, so they do not suit a dense table
    // without a range check.
    ObjectKind Kind = ObjectKind::None;
    // At 10000 units per mil, 100 mil is 1000000, and the signed 32-bit range ends near 214748
    // mil. Sums of positions and margins have to stay within that.
    Coord X = 0;
    Coord Y = 0;
    // The named bits go up to 15, the top bit of this word, so a copy in a narrower type loses
    // some of them.
    std::uint16_t Flags = 0;
    // Bits of this byte have test methods but no setters, so a change is made on the field itself,
    // keeping the other bits.
    std::uint8_t BitField2 = 0;
    std::uint16_t BitField3 = 0;
    std::uint16_t HostWord1 = 0;
    // 0 is NoLayer. The type can hold up to 255 but layers end at 82, so check the value before
    // using it as an index.
    PcbLayer Layer = 0;
    std::uint8_t HostByte1 = 0;
    std::int32_t HostLong1 = 0;
    std::int32_t HostLong2 = 0;

    // Exchanges every field with the host object; 0 = success.
    virtual std::int32_t Sync(SyncMode Mode);

    // Host actions
    virtual void GetBoundingRect(Coord& X1, Coord& Y1, Coord& X2, Coord& Y2);
    virtual bool ImportFromUser();
    virtual void GraphicallyInvalidate();

    // Flag bits (the order is the host's, not numeric)
    virtual bool IsFlagsBit4();
    virtual bool IsBitField2Bit4();
    virtual bool IsBitField2Bit0();
    virtual bool IsBitField2Bit1();
    virtual bool IsBitField2Bit3();
    virtual bool IsBitField2Bit5();
    virtual bool IsBitField2Bit6();
    virtual void SetFlagsBit4(bool Value);
    virtual bool IsFlagsBit3();
    virtual void SetFlagsBit3(bool Value);  // writes the object at once
    // The sense is inverted compared with the neighbouring tests: true stands for a bit that is
    // zero.
    virtual bool IsFlagsBit8Clear();
    virtual void SetFlagsBit8Clear(bool Value);  // writes the object at once
    // One of the two bits is enough here, while the paired setter drives both. Clearing only bit 1
    // after setting both therefore still leaves this test true through bit 2.
    virtual bool IsBitField3Bit1Or2();
    virtual void SetBitField3Bits1And2(bool Value);
    virtual bool IsBitField3Bit1();
    virtual void SetBitField3Bit1(bool Value);
    virtual bool IsBitField3Bit2();
    virtual void SetBitField3Bit2(bool Value);
    virtual bool IsFlagsBit11();
    virtual void SetFlagsBit11(bool Value);
    virtual bool IsFlagsBit13();
    virtual void SetFlagsBit13(bool Value);
    virtual bool IsFlagsBit12();
    virtual void SetFlagsBit12(bool Value);
    virtual bool IsFlagsBit14();
    virtual void SetFlagsBit14(bool Value);
    virtual bool IsFlagsBit15();
    virtual void SetFlagsBit15(bool Value);

    // Getters, with neutral defaults for properties this kind lacks
    virtual PcbHandle GetHandle();
    virtual ObjectKind GetKind();
    virtual Coord GetX();
    virtual Coord GetY();
    // Only TPcbTrack and TPcbFill override this. For other kinds the result is the neutral
    // default, not a position, so check the kind before using it in geometry.
    virtual Coord GetX2();
    virtual Coord GetY2();
    virtual std::uint16_t GetFlags();
    virtual std::uint16_t GetHostWord1();
    virtual PcbLayer GetLayer();
    virtual std::uint8_t GetHostByte1();
    virtual std::int32_t GetHostLong1();
    virtual std::int32_t GetHostLong2();
    virtual std::int32_t GetHostLong3();
    virtual std::int32_t GetHostLong4();
    virtual std::int32_t GetHostLong5();
    virtual Coord GetTopXSize();
    virtual Coord GetTopYSize();
    virtual Coord GetMidXSize();
    virtual Coord GetMidYSize();
    virtual Coord GetBotXSize();
    virtual Coord GetBotYSize();
    virtual Coord GetHoleSize();
    virtual std::uint8_t GetTopShape();
    virtual std::uint8_t GetMidShape();
    virtual std::uint8_t GetBotShape();
    virtual String255 GetName();
    virtual double GetRotation();
    virtual Coord GetWidth();
    virtual std::uint8_t GetShape();
    virtual Coord GetSize();
    virtual Coord GetXSize();
    virtual Coord GetYSize();
    virtual PcbLayer GetStartLayer();
    virtual PcbLayer GetEndLayer();
    virtual Coord GetRadius();
    virtual double GetStartAngle();
    virtual double GetEndAngle();
    virtual Coord GetLineWidth();
    virtual Coord GetBoundsX1();
    virtual Coord GetBoundsY1();
    virtual Coord GetBoundsX2();
    virtual Coord GetBoundsY2();
    virtual std::int32_t GetHostLong6();
    virtual bool IsMirrored();
    virtual String255 GetText();
    // TPcbPad and TPcbComponent have a HostByte2 field but do not override this getter; read the
    // field through the derived type to get its value.
    virtual std::uint8_t GetHostByte2();
    virtual std::uint8_t GetHostByte3();

    // Geometry: corners of the object's rectangle grown by Margin and turned by
    // its rotation, and per-layer forms that answer only on the object's layer.
    virtual Coord GetCorner1X(Coord Margin);
    // A corner takes two calls, one for X and one for Y. Pass both the same Margin and leave the
    // fields unchanged in between, or the two results do not describe one point.
    virtual Coord GetCorner1Y(Coord Margin);
    virtual Coord GetCorner2X(Coord Margin);
    virtual Coord GetCorner2Y(Coord Margin);
    virtual Coord GetCorner3X(Coord Margin);
    virtual Coord GetCorner3Y(Coord Margin);
    virtual Coord GetCorner4X(Coord Margin);
    virtual Coord GetCorner4Y(Coord Margin);
    // The parameter has the same name as the Layer field. A body that keeps this name needs
    // this->Layer to compare the request with the object's own layer.
    virtual Coord GetSizeOnLayer(PcbLayer Layer);
    virtual Coord GetXSizeOnLayer(PcbLayer Layer);
    virtual Coord GetYSizeOnLayer(PcbLayer Layer);
    virtual std::uint8_t GetShapeOnLayer(PcbLayer Layer);
    virtual Coord GetWidthOnLayer(PcbLayer Layer);
    // The layer comes before the margin, and swapped arguments still compile. A margin of 100000
    // (10 mil) in the layer position is cut to 8 bits and becomes 160, beyond the last layer.
    virtual Coord GetCorner1XOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner1YOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner2XOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner2YOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner3XOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner3YOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner4XOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetCorner4YOnLayer(PcbLayer Layer, Coord Margin);
    virtual Coord GetXOnLayer(PcbLayer Layer);
    virtual Coord GetYOnLayer(PcbLayer Layer);
    virtual Coord GetX2OnLayer(PcbLayer Layer);
    virtual Coord GetY2OnLayer(PcbLayer Layer);

    // Setters; the base form stores only the fields every mirror has.
    virtual void SetHandle(PcbHandle Value);
    // Storing another kind does not change which overrides run; that is fixed by the C++ class the
    // mirror was created as.
    virtual void SetKind(ObjectKind Value);
    virtual void SetX(Coord Value);
    virtual void SetY(Coord Value);
    // On a kind without a second point the base form drops the value without reporting it, so a
    // caller cannot tell from the call whether anything was stored.
    virtual void SetX2(Coord Value);
    virtual void SetY2(Coord Value);
    virtual void SetFlags(std::uint16_t Value);
    virtual void SetHostWord1(std::uint16_t Value);
    virtual void SetLayer(PcbLayer Value);
    virtual void SetHostByte1(std::uint8_t Value);
    virtual void SetHostLong1(std::int32_t Value);
    virtual void SetHostLong2(std::int32_t Value);
    virtual void SetHostLong3(std::int32_t Value);
    virtual void SetHostLong4(std::int32_t Value);
    virtual void SetHostLong5(std::int32_t Value);
    virtual void SetTopXSize(Coord Value);
    virtual void SetTopYSize(Coord Value);
    virtual void SetMidXSize(Coord Value);
    virtual void SetMidYSize(Coord Value);
    virtual void SetBotXSize(Coord Value);
    virtual void SetBotYSize(Coord Value);
    virtual void SetHoleSize(Coord Value);
    virtual void SetTopShape(std::uint8_t Value);
    virtual void SetMidShape(std::uint8_t Value);
    virtual void SetBotShape(std::uint8_t Value);
    virtual void SetName(const String255& Value);
    virtual void SetRotation(double Value);
    virtual void SetWidth(Coord Value);
    virtual void SetShape(std::uint8_t Value);
    virtual void SetSize(Coord Value);
    virtual void SetXSize(Coord Value);
    virtual void SetYSize(Coord Value);
    virtual void SetStartLayer(PcbLayer Value);
    virtual void SetEndLayer(PcbLayer Value);
    virtual void SetRadius(Coord Value);
    virtual void SetStartAngle(double Value);
    virtual void SetEndAngle(double Value);
    virtual void SetLineWidth(Coord Value);
    virtual void SetHostLong6(std::int32_t Value);
    virtual void SetMirrored(bool Value);
    virtual void SetText(const String255& Value);
    virtual void SetHostByte2(std::uint8_t Value);
    virtual void SetHostByte3(std::uint8_t Value);
};

// Groups the kinds made of several host parts; adds nothing.
class TPcbGroupObject : public TPCBObject {
public:
    using TPCBObject::TPCBObject;
};

// Describes the pad's copper twice: as top, middle and bottom values, and as one entry per layer
// in the arrays. Writing a field directly changes only that field, so code that edits one
// description has to consider the other before a Write. The arrays add 747 bytes to each pad: 83
// entries of 4 + 4 + 1 bytes.
class TPcbPad : public TPCBObject {
public:
    explicit TPcbPad(PcbHandle Handle);

    Coord TopXSize = 0;
    Coord TopYSize = 0;
    Coord MidXSize = 0;
    Coord MidYSize = 0;
    Coord BotXSize = 0;
    Coord BotYSize = 0;
    Coord HoleSize = 0;
    std::uint8_t TopShape = 0;
    std::uint8_t MidShape = 0;
    std::uint8_t BotShape = 0;
    // Sized 20, while GetName and SetName pass a String255, so a name that fits the interface can
    // be too long for the field.
    CountedString<20> Name;
    std::uint8_t HostByte2 = 0;
    double Rotation = 0.0;
    std::uint8_t HostByte3 = 0;
    // Has 83 entries so that a layer number is the index without an offset: 1 is TopLayer, 32 is
    // BottomLayer and 82 is the last valid index.
    Coord XSizeOnLayer[MaxLayer + 1] = {};
    Coord YSizeOnLayer[MaxLayer + 1] = {};
    std::uint8_t ShapeOnLayer[MaxLayer + 1] = {};
    std::uint8_t StackMode = 0;

    // A new field has to be exchanged here in both directions. Left out of Read it keeps its old
    // value, and left out of Write the host never receives it.
    std::int32_t Sync(SyncMode Mode) override;

    Coord GetTopXSize() override;
    Coord GetTopYSize() override;
    Coord GetMidXSize() override;
    Coord GetMidYSize() override;
    Coord GetBotXSize() override;
    Coord GetBotYSize() override;
    Coord GetHoleSize() override;
    std::uint8_t GetTopShape() override;
    std::uint8_t GetMidShape() override;
    std::uint8_t GetBotShape() override;
    String255 GetName() override;
    double GetRotation() override;

    // The base form answers only on the object's own layer, which does not suit a pad with a size
    // for each layer.
    Coord GetXSizeOnLayer(PcbLayer Layer) override;
    Coord GetYSizeOnLayer(PcbLayer Layer) override;
    std::uint8_t GetShapeOnLayer(PcbLayer Layer) override;
    Coord GetWidthOnLayer(PcbLayer Layer) override;
    // The rectangle can differ between layers, for example 600000 wide on layer 1 and 500000 on
    // layer 2, so corners from different layers must not be mixed.
    Coord GetCorner1XOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner1YOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner2XOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner2YOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner3XOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner3YOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner4XOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetCorner4YOnLayer(PcbLayer Layer, Coord Margin) override;
    Coord GetXOnLayer(PcbLayer Layer) override;
    Coord GetYOnLayer(PcbLayer Layer) override;
    Coord GetX2OnLayer(PcbLayer Layer) override;
    Coord GetY2OnLayer(PcbLayer Layer) override;

    void SetTopXSize(Coord Value) override;
    void SetTopYSize(Coord Value) override;
    void SetMidXSize(Coord Value) override;
    void SetMidYSize(Coord Value) override;
    void SetBotXSize(Coord Value) override;
    void SetBotYSize(Coord Value) override;
    void SetHoleSize(Coord Value) override;
    void SetTopShape(std::uint8_t Value) override;
    void SetMidShape(std::uint8_t Value) override;
    void SetBotShape(std::uint8_t Value) override;
    void SetName(const String255& Value) override;
    void SetRotation(double Value) override;
};

// A segment from the inherited X, Y to X2, Y2. Moving it means shifting both points: for 50 mil to
// the right, add 500000 to X and to X2, otherwise the track changes length or direction.
class TPcbTrack : public TPCBObject {
public:
    explicit TPcbTrack(PcbHandle Handle);

    Coord X2 = 0;
    Coord Y2 = 0;
    Coord Width = 0;
    std::int32_t HostLong3 = 0;
    std::int32_t HostLong4 = 0;
    std::int32_t HostLong5 = 0;

    // Success is 0, so a bare if on the result is taken on failure. Pass the named modes: Write is
    // 0 and Read is 1, the reverse of what a true-means-write flag would give.
    std::int32_t Sync(SyncMode Mode) override;
    Coord GetX2() override;
    Coord GetY2() override;
    std::int32_t GetHostLong3() override;
    std::int32_t GetHostLong4() override;
    std::int32_t GetHostLong5() override;
    Coord GetWidth() override;
    void SetX2(Coord Value) override;
    void SetY2(Coord Value) override;
    void SetHostLong3(std::int32_t Value) override;
    void SetHostLong4(std::int32_t Value) override;
    void SetHostLong5(std::int32_t Value) override;
    void SetWidth(Coord Value) override;
};

// Has one Size but spans a range of layers; a via from TopLayer to BottomLayer has StartLayer 1
// and EndLayer 32. The inherited Layer alone does not describe that range.
class TPcbVia : public TPCBObject {
public:
    explicit TPcbVia(PcbHandle Handle);

    Coord Size = 0;
    Coord HoleSize = 0;
    PcbLayer StartLayer = 0;
    PcbLayer EndLayer = 0;

    std::int32_t Sync(SyncMode Mode) override;
    Coord GetHoleSize() override;
    Coord GetSize() override;
    PcbLayer GetStartLayer() override;
    PcbLayer GetEndLayer() override;
    Coord GetSizeOnLayer(PcbLayer Layer) override;
    // A via stores no shape field, and GetShape stays the base version, so ask for the shape by
    // layer.
    std::uint8_t GetShapeOnLayer(PcbLayer Layer) override;
    void SetHoleSize(Coord Value) override;
    void SetSize(Coord Value) override;
    void SetStartLayer(PcbLayer Value) override;
    void SetEndLayer(PcbLayer Value) override;
};

// X, Y and X2, Y2 are stored apart from Rotation. Nothing here keeps X below X2 or Y below Y2, so
// take the smaller and larger values before computing a width or height.
class TPcbFill : public TPCBObject {
public:
    explicit TPcbFill(PcbHandle Handle);

    Coord X2 = 0;
    Coord Y2 = 0;
    std::int32_t HostLong3 = 0;
    double Rotation = 0.0;

    std::int32_t Sync(SyncMode Mode) override;
    Coord GetX2() override;
    Coord GetY2() override;
    std::int32_t GetHostLong3() override;
    double GetRotation() override;
    void SetX2(Coord Value) override;
    void SetY2(Coord Value) override;
    void SetHostLong3(std::int32_t Value) override;
    void SetRotation(double Value) override;
};

// The end points are not stored; they follow from the centre, Radius and the two angles, so
// changing one of these moves them. GetX2 and GetY2 give only the base default.
class TPcbArc : public TPCBObject {
public:
    explicit TPcbArc(PcbHandle Handle);

    Coord Radius = 0;
    double StartAngle = 0.0;
    double EndAngle = 0.0;
    // An arc answers GetLineWidth and a track answers GetWidth. Code that handles both through the
    // base class has to choose by kind, or it gets a default for one of them.
    Coord LineWidth = 0;
    std::int32_t HostLong3 = 0;

    std::int32_t Sync(SyncMode Mode) override;
    std::int32_t GetHostLong3() override;
    Coord GetRadius() override;
    double GetStartAngle() override;
    double GetEndAngle() override;
    Coord GetLineWidth() override;
    void SetHostLong3(std::int32_t Value) override;
    void SetRadius(Coord Value) override;
    void SetStartAngle(double Value) override;
    void SetEndAngle(double Value) override;
    void SetLineWidth(Coord Value) override;
};

class TPcbText : public TPCBObject {
public:
    explicit TPcbText(PcbHandle Handle);

    Coord Height = 0;
    std::int32_t HostLong6 = 0;
    double Rotation = 0.0;
    std::uint8_t Mirrored = 0;  // Boolean, 0 or 1
    // One character shorter than the String255 passed to SetText, so a completely full argument
    // does not fit.
    CountedString<254> Text;
    Coord Width = 0;
    // Text has HostLong4 and HostLong5 but no HostLong3, so GetHostLong3 answers with the base
    // default here.
    std::int32_t HostLong4 = 0;
    std::int32_t HostLong5 = 0;

    std::int32_t Sync(SyncMode Mode) override;
    std::int32_t GetHostLong4() override;
    std::int32_t GetHostLong5() override;
    double GetRotation() override;
    // SetWidth has no override to match, so on a text it stores nothing; use SetLineWidth or the
    // Width field.
    Coord GetWidth() override;
    Coord GetSize() override;
    Coord GetLineWidth() override;
    std::int32_t GetHostLong6() override;
    bool IsMirrored() override;
    String255 GetText() override;
    void SetHostLong4(std::int32_t Value) override;
    void SetHostLong5(std::int32_t Value) override;
    void SetRotation(double Value) override;
    void SetSize(Coord Value) override;
    void SetLineWidth(Coord Value) override;
    void SetHostLong6(std::int32_t Value) override;
    void SetMirrored(bool Value) override;
    void SetText(const String255& Value) override;
};

// Its name and comment are separate host text objects, known here only by handle. The inherited
// SetName therefore does not rename a component; that takes a change to the text object itself.
class TPcbComponent : public TPcbGroupObject {
public:
    explicit TPcbComponent(PcbHandle Handle);

    std::int32_t ChannelOffset = 0;
    // Separate from the inherited Kind, which says what sort of host object this is.
    std::uint8_t ComponentKind = 0;
    // 0 means there is no designator text. Storing another handle points the component at a
    // different text object and leaves the old text as it was.
    PcbHandle NameTextHandle = 0;
    PcbHandle CommentTextHandle = 0;
    CountedString<250> Pattern;
    std::uint8_t HostByte2 = 0;
    std::uint8_t HostByte3 = 0;
    std::int32_t HostLong6 = 0;
    double Rotation = 0.0;
    std::uint8_t HostByte4 = 0;
    std::int32_t HostLong7 = 0;
    std::uint8_t HostByte5 = 0;
    std::uint8_t HostByte6 = 0;
    std::uint8_t HostByte7 = 0;
    String255 SourceLink1;
    String255 SourceLink2;
    String255 SourceLink3;
    String255 SourceLink4;
    String255 SourceLink5;
    String255 SourceLink6;
    String255 SourceLink7;

    // Exchanges the two text handles, not the texts behind them, so edits to those texts need a
    // Sync of their own mirrors.
    std::int32_t Sync(SyncMode Mode) override;
    // Text of the designator text object (PcbFactory.cpp); empty when there is none.
    String255 GetName() override;
    // There is no SetRotation override, so a new angle has to be written to the Rotation field.
    double GetRotation() override;

    // Attaches a host primitive to this component; 1 without a call for handle 0.
    std::int32_t AddMember(PcbHandle Member);
};
