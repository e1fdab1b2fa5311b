// The object factory: the right mirror for any host handle, read at once.
#include <memory>

#include "pcb/PCBProcs.h"
#include "pcb/Pcbclass.h"
#include "pcb/PcbOtherMirrors.h"

namespace PCBProcs {

// Made with handle 0 by the module's initialization, freed by its finalization.
TPcbTrack* SpareTrack = nullptr;
TPcbComponent* SpareComponent = nullptr;

namespace {

TPCBObject* MakeMirror(unsigned Kind, PcbHandle Handle) {
    switch (Kind) {
        case 1: return new TPcbArc(Handle);
        case 2: return new TPcbPad(Handle);
        case 3: return new TPcbVia(Handle);
        case 4: return new TPcbTrack(Handle);
        case 5: return new TPcbText(Handle);
        case 6: return new TPcbFill(Handle);
        case 7: return new TPcbFromTo(Handle);
        case 8: return new TPcbNet(Handle);
        case 9: return new TPcbComponent(Handle);
        case 10: return new TPcbPolygon(Handle);
        case 11: return new TPcbDimension(Handle);
        case 12: return new TPcbCoordinate(Handle);
        case 13: return new TPCBObjectClass(Handle);
        case 14: return new TPcbRule(Handle);
        case 15: return new TPcbManualFromTo(Handle);
        case 21: return new TPcbBoardOutline(Handle);
        default: return nullptr;
    }
}

}  // namespace

TPCBObject* CreateWrapperForHandle(PcbHandle Handle) {
    // The high bit of the id byte is not part of the kind.
    const unsigned Kind = GetObjectIdFromObjectHandle(Handle) & 0x7Fu;
    // Owned until the read is done: a Sync that throws (memory exhausted while a
    // class reads its members) must not leak the mirror.
    std::unique_ptr<TPCBObject> Object(MakeMirror(Kind, Handle));
    if (Object) Object->Sync(Read);
    return Object.release();
}

String255 GetHandleText(PcbHandle Handle) {
    if (Handle == 0) return String255();
    std::unique_ptr<TPCBObject> Object(CreateWrapperForHandle(Handle));
    if (!Object) return String255();
    return String255(Object->GetText().view());
}

}  // namespace PCBProcs

String255 TPcbComponent::GetName() { return PCBProcs::GetHandleText(NameTextHandle); }
