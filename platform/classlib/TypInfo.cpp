/*
 * Looks up published properties by name in the class records and reads or writes them through the
 * accessor pointers found there. GetPropInfo supplies the record that the other functions take,
 * and the accessors check its kind before they use a pointer, because a record fills in only the
 * pair for its own kind.
 */
#include "classlib/TypInfo.h"

namespace classlib {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const TPropInfo* Checked(const TPropInfo* Prop, TPropKind Kind) {
    if (!Prop || Prop->Kind != Kind) throw EConvertError("Invalid property type");
    return Prop;
}

}  // namespace

const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view Name) {
    if (!Instance) return nullptr;
    // The object's own class is searched before its ancestors, so a property that a descendant
    // publishes again hides the inherited one.
    for (TClass c = Instance->ClassType(); c; c = c->Parent)
        for (const TPropInfo* p = c->Published; p && p->Name; ++p)
            if (SameName(p->Name, Name)) return p;
    return nullptr;
}

TObject* GetObjectProp(TObject* Instance, const TPropInfo* Prop) {
    return Checked(Prop, TPropKind::Object)->GetObj(Instance);
}

void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value) {
    Checked(Prop, TPropKind::Object);
    // The setter behind SetObj downcasts without a check, so a wrong class must be stopped here.
    if (Value && !Value->InheritsFrom(Prop->ObjectClass))
        throw EConvertError(std::string("Cannot assign a ") + Value->ClassName() + " to a " + Prop->ObjectClass->Name);
    Prop->SetObj(Instance, Value);
}

std::int64_t GetOrdProp(TObject* Instance, const TPropInfo* Prop) {
    return Checked(Prop, TPropKind::Ordinal)->GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, const TPropInfo* Prop, std::int64_t Value) {
    Checked(Prop, TPropKind::Ordinal)->SetOrd(Instance, Value);
}

bool IsStoredProp(TObject* Instance, const TPropInfo* Prop) {
    if (!Prop) return false;
    // Object properties count as stored even when null; only an ordinal with a declared default
    // can be left out.
    if (Prop->Kind != TPropKind::Ordinal || !Prop->HasDefault) return true;
    return Prop->GetOrd(Instance) != Prop->Default;
}

}  // namespace classlib
