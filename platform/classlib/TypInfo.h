// Published properties: a class lists some of its properties by name in its class
// record, and code that does not know the class sets and reads them by name.
//     BEGIN_PUBLISHED(TMyControl)
//         PUBLISHED_OBJECT(TMyControl, ThemeEngine, skin::TTeThemeEngine)
//         PUBLISHED_ORDINAL(TMyControl, Active)
//         PUBLISHED_ORDINAL_DEFAULT(TMyControl, Width, 121)  // not stored while 121
//     END_PUBLISHED(TMyControl)
//     DEFINE_CLASS_PUBLISHED(TMyControl)      // or END_MESSAGE_TABLE_PUBLISHED
// Each property Name is read by Name() and written by SetName(Value), both public.
// Ordinal properties are integers, Booleans, enumerations and sets (as their bits).
#pragma once

#include <cstdint>
#include <string_view>

#include "classlib/Classes.h"

namespace classlib {

enum class TPropKind { Ordinal, Object };

struct TPropInfo {
    const char* Name;  // null ends a table
    TPropKind Kind;
    TClass ObjectClass;  // the class of an object property's values
    std::int64_t (*GetOrd)(TObject* Instance);
    void (*SetOrd)(TObject* Instance, std::int64_t Value);
    TObject* (*GetObj)(TObject* Instance);
    void (*SetObj)(TObject* Instance, TObject* Value);
    // An ordinal property declared with a default value.
    bool HasDefault = false;
    std::int64_t Default = 0;
};

// The published property Name of Instance's class or of an ancestor, compared without
// regard to case; null when there is none (also for a null Instance).
const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view Name);

TObject* GetObjectProp(TObject* Instance, const TPropInfo* Prop);
// Raises EConvertError when Value is not of the property's class (null is allowed).
void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value);
std::int64_t GetOrdProp(TObject* Instance, const TPropInfo* Prop);
void SetOrdProp(TObject* Instance, const TPropInfo* Prop, std::int64_t Value);
// Whether saving the object's properties writes Prop: not when it holds its default.
bool IsStoredProp(TObject* Instance, const TPropInfo* Prop);

namespace typinfo_detail {

template <class C, auto Getter, auto Setter, class V>
struct ObjectAccess {
    static TObject* Get(TObject* i) { return (static_cast<C*>(i)->*Getter)(); }
    static void Set(TObject* i, TObject* v) { (static_cast<C*>(i)->*Setter)(static_cast<V*>(v)); }
};

template <class C, auto Getter, auto Setter>
struct OrdinalAccess {
    using Value = std::remove_cvref_t<decltype((std::declval<C*>()->*Getter)())>;
    static std::int64_t Get(TObject* i) {
        if constexpr (requires(Value v) { v.Value(); })
            return static_cast<std::int64_t>((static_cast<C*>(i)->*Getter)().Value());
        else if constexpr (std::is_enum_v<Value>)
            return static_cast<std::int64_t>(static_cast<std::underlying_type_t<Value>>((static_cast<C*>(i)->*Getter)()));
        else
            return static_cast<std::int64_t>((static_cast<C*>(i)->*Getter)());
    }
    static void Set(TObject* i, std::int64_t v) {
        if constexpr (requires(Value s) { s.Value(); })
            (static_cast<C*>(i)->*Setter)(Value::FromValue(static_cast<std::uint32_t>(v)));
        else if constexpr (std::is_same_v<Value, bool>)
            (static_cast<C*>(i)->*Setter)(v != 0);
        else if constexpr (std::is_enum_v<Value>)
            (static_cast<C*>(i)->*Setter)(static_cast<Value>(static_cast<std::underlying_type_t<Value>>(v)));
        else
            (static_cast<C*>(i)->*Setter)(static_cast<Value>(v));
    }
};

}  // namespace typinfo_detail

#define BEGIN_PUBLISHED(Self) static const ::classlib::TPropInfo Self##_Published[] = {
#define PUBLISHED_OBJECT(Self, Name, ValueClass)                                                          \
    {#Name, ::classlib::TPropKind::Object, &ValueClass::ClassRecord, nullptr, nullptr,                     \
     &::classlib::typinfo_detail::ObjectAccess<Self, &Self::Name, &Self::Set##Name, ValueClass>::Get,    \
     &::classlib::typinfo_detail::ObjectAccess<Self, &Self::Name, &Self::Set##Name, ValueClass>::Set},
#define PUBLISHED_ORDINAL(Self, Name)                                                                   \
    {#Name, ::classlib::TPropKind::Ordinal, nullptr,                                                    \
     &::classlib::typinfo_detail::OrdinalAccess<Self, &Self::Name, &Self::Set##Name>::Get,              \
     &::classlib::typinfo_detail::OrdinalAccess<Self, &Self::Name, &Self::Set##Name>::Set, nullptr, nullptr},
#define PUBLISHED_ORDINAL_DEFAULT(Self, Name, DefaultValue)                                           \
    {#Name, ::classlib::TPropKind::Ordinal, nullptr,                                                    \
     &::classlib::typinfo_detail::OrdinalAccess<Self, &Self::Name, &Self::Set##Name>::Get,              \
     &::classlib::typinfo_detail::OrdinalAccess<Self, &Self::Name, &Self::Set##Name>::Set, nullptr, nullptr, \
     true, static_cast<std::int64_t>(DefaultValue)},
#define END_PUBLISHED(Self) \
    {nullptr, ::classlib::TPropKind::Ordinal, nullptr, nullptr, nullptr, nullptr, nullptr}};

}  // namespace classlib
