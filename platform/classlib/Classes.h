// The class library's object model: class records with their message tables and
// published properties, persistent objects, components with ownership, loading and
// notifications, and the list classes.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/SystemCalls.h"

namespace classlib {

// ---- Sets ---------------------------------------------------------------------------

// A set of the values of an enumeration with at most 32 members, written as in the
// class library: S + x, S - x, S.Contains(x), S == TSet<E>{a, b}.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(E e) : Bits(Bit(e)) {}
    constexpr TSet(std::initializer_list<E> list) {
        for (E e : list) Bits |= Bit(e);
    }
    constexpr bool Contains(E e) const { return (Bits & Bit(e)) != 0; }
    constexpr bool Empty() const { return Bits == 0; }
    constexpr std::uint32_t Value() const { return Bits; }
    static constexpr TSet FromValue(std::uint32_t v) {
        TSet s;
        s.Bits = v;
        return s;
    }
    constexpr TSet operator+(TSet o) const { return FromValue(Bits | o.Bits); }
    constexpr TSet operator-(TSet o) const { return FromValue(Bits & ~o.Bits); }
    constexpr TSet operator*(TSet o) const { return FromValue(Bits & o.Bits); }
    constexpr TSet& operator+=(TSet o) { return *this = *this + o; }
    constexpr TSet& operator-=(TSet o) { return *this = *this - o; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
    std::uint32_t Bits = 0;
};

// ---- Exceptions ---------------------------------------------------------------------

// The class library's exception; Message is what the application's handler shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

class EConvertError : public Exception {
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// ---- Messages -----------------------------------------------------------------------

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

class TObject;

// A message handler: plain code with the object as explicit Self.
using TMessageHandler = void(CLASSLIB_CALL*)(TObject* Self, TMessage& Message);

// One line of a class's own message table; the table ends with {0, nullptr}.
struct TMessageEntry {
    UINT Msg;
    TMessageHandler Handler;
};

struct TPropInfo;

// The static record of a class: its name, its parent's record, its own message table
// and its own published properties (null or ending with an empty entry).
struct TClassRecord {
    const char* Name;
    const TClassRecord* Parent;
    const TMessageEntry* Messages;
    const TPropInfo* Published;

    bool InheritsFrom(const TClassRecord* Ancestor) const;
    // The handler of Msg in this class's own table, null when it has none.
    TMessageHandler FindOwnHandler(UINT Msg) const;
};

using TClass = const TClassRecord*;

// Handler for a member function void C::Method(TMessage&).
template <class M>
struct MethodClassOf;
template <class C>
struct MethodClassOf<void (C::*)(TMessage&)> {
    using Type = C;
};
template <auto Method>
void CLASSLIB_CALL MessageMethodThunk(TObject* Self, TMessage& Message);

// Declares the class record of a class, first thing in its body:
//     class TMyControl : public TCustomControl {
//         CLASSLIB_CLASS(TMyControl, TCustomControl)
//     ...
// and in one source file either DEFINE_CLASS(TMyControl) or its message table:
//     BEGIN_MESSAGE_TABLE(TMyControl)
//         MESSAGE_METHOD(WM_SETFOCUS, WMSetFocus)          // void WMSetFocus(TMessage&)
//         MESSAGE_HANDLER(CM_ENTER, CMEnter)               // static void CLASSLIB_CALL
//     END_MESSAGE_TABLE(TMyControl)                        //   CMEnter(TObject*, TMessage&)
// A handler's "inherited" is DispatchFrom(&inherited::ClassRecord, Message).
#define CLASSLIB_CLASS(Self, Parent)                                                  \
public:                                                                               \
    using inherited = Parent;                                                         \
    using ThisClass = Self;                                                           \
    static const ::classlib::TClassRecord ClassRecord;                                \
    static const ::classlib::TMessageEntry MessageTable[];                            \
    ::classlib::TClass ClassType() const override { return &ClassRecord; }

#define BEGIN_MESSAGE_TABLE(Self) const ::classlib::TMessageEntry Self::MessageTable[] = {
#define MESSAGE_METHOD(Msg, Method) {Msg, &::classlib::MessageMethodThunk<&ThisClass::Method>},
#define MESSAGE_HANDLER(Msg, Function) {Msg, &ThisClass::Function},
#define END_MESSAGE_TABLE(Self) \
    {0, nullptr}};              \
    CLASSLIB_CLASS_RECORD(Self, nullptr)
// As END_MESSAGE_TABLE, for a class with a BEGIN_PUBLISHED table (TypInfo.h).
#define END_MESSAGE_TABLE_PUBLISHED(Self) \
    {0, nullptr}};                        \
    CLASSLIB_CLASS_RECORD(Self, Self##_Published)
#define DEFINE_CLASS(Self)    \
    BEGIN_MESSAGE_TABLE(Self) \
    END_MESSAGE_TABLE(Self)
#define DEFINE_CLASS_PUBLISHED(Self) \
    BEGIN_MESSAGE_TABLE(Self)        \
    END_MESSAGE_TABLE_PUBLISHED(Self)

#define CLASSLIB_CLASS_RECORD(Self, Published)                                          \
    const ::classlib::TClassRecord Self::ClassRecord = {#Self, &Self::inherited::ClassRecord, \
                                                        Self::MessageTable, Published};

// ---- TObject ------------------------------------------------------------------------

// Objects of the class library use single inheritance from TObject.
class TObject {
public:
    static const TClassRecord ClassRecord;
    static const TMessageEntry MessageTable[];

    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual TClass ClassType() const { return &ClassRecord; }
    const char* ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass Ancestor) const { return ClassType()->InheritsFrom(Ancestor); }

    // Runs the first handler of Message found in the tables from this object's class up
    // its chain, or DefaultHandler when no class has one.
    void Dispatch(TMessage& Message) { DispatchFrom(ClassType(), Message); }
    // The same, beginning at Start (a class of this object's chain): "inherited" of a
    // handler of class C is DispatchFrom(C::ClassRecord.Parent, Message).
    void DispatchFrom(TClass Start, TMessage& Message);
    // What runs when no table handles a message; nothing for a plain object.
    virtual void DefaultHandler(TMessage& Message) {}

    // The second step of construction, after the constructor of the most derived class:
    // Create<T> calls it. Forms and frames read their stored definition here.
    virtual void AfterConstruction() {}
};

// Constructs an object and runs its AfterConstruction, as the class library's
// constructors do; an exception from either frees the object and passes on.
template <class T, class... Args>
T* Create(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

// Object as T when it is one (its class is T or derives from it), else null: the class
// library's checked "as", by class record rather than by C++ type.
template <class T>
T* As(TObject* Object) {
    return Object && Object->InheritsFrom(&T::ClassRecord) ? static_cast<T*>(Object) : nullptr;
}

template <auto Method>
void CLASSLIB_CALL MessageMethodThunk(TObject* Self, TMessage& Message) {
    using C = typename MethodClassOf<decltype(Method)>::Type;
    (static_cast<C*>(Self)->*Method)(Message);
}

// ---- TPersistent --------------------------------------------------------------------

class TPersistent : public TObject {
    CLASSLIB_CLASS(TPersistent, TObject)
    // Copies Source into this object. The default asks Source to AssignTo this object,
    // which raises EConvertError "Cannot assign a <source> to a <this>".
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);
};

// ---- TComponent ---------------------------------------------------------------------

enum TComponentStateFlag { csLoading, csReading, csDestroying };
using TComponentState = TSet<TComponentStateFlag>;

enum TOperation { opInsert, opRemove };

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TPersistent {
    CLASSLIB_CLASS(TComponent, TPersistent)
    // Owned by Owner (when not null), which frees it with itself. A component created
    // while its owner reads its stored definition is loading as well (csLoading).
    // Make components with Create<T>(Owner, ...): the owner's Notification (opInsert)
    // comes from AfterConstruction, once the object is whole.
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;
    void AfterConstruction() override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }
    int ComponentIndex() const;
    TComponentState ComponentState() const { return FComponentState; }

    void InsertComponent(TComponent* Component);
    void RemoveComponent(TComponent* Component);
    // Asks for Notification (Component, opRemove) when Component is destroyed.
    void FreeNotification(TComponent* Component);
    void RemoveFreeNotification(TComponent* Component);

    // Told about every component inserted into or removed from the owner, and about
    // the destruction of components asked for with FreeNotification. The default passes
    // the notification on to every owned component.
    virtual void Notification(TComponent* Component, TOperation Operation);
    // Runs after the stored definition has been read; clears csLoading.
    virtual void Loaded();

protected:
    // The stored definition: builds the owned components and children. Runs while this
    // component and every component created with it as owner are loading.
    virtual void StoredDefinition() {}
    // Reads the stored definition, then runs Loaded of this component and then of every
    // component created during the reading, in the order of their creation.
    void ReadStoredDefinition();
    void SetComponentState(TComponentState Value) { FComponentState = Value; }

private:
    void Insert(TComponent* Component);
    void Remove(TComponent* Component);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
};

// ---- TList --------------------------------------------------------------------------

// An ordered list of pointers that owns nothing.
template <class T>
class TList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    T* operator[](int Index) const { return Items.at(static_cast<std::size_t>(Index)); }
    int Add(T* Item) {
        Items.push_back(Item);
        return Count() - 1;
    }
    int IndexOf(const T* Item) const {
        auto it = std::find(Items.begin(), Items.end(), Item);
        return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
    }
    int Remove(const T* Item) {
        int i = IndexOf(Item);
        if (i >= 0) Items.erase(Items.begin() + i);
        return i;
    }
    void Delete(int Index) { Items.erase(Items.begin() + Index); }
    void Clear() { Items.clear(); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<T*> Items;
};

// ---- TStringList --------------------------------------------------------------------

// The locale's comparison of two strings, as -1, 0 or 1: without regard to case
// (CompareStringA with NORM_IGNORECASE) or with it.
int AnsiCompareText(std::string_view A, std::string_view B);
int AnsiCompareStr(std::string_view A, std::string_view B);

// Lines of a file: the whole file split at CR LF, LF or CR; a last line without an end
// counts, an end of file after a line break adds nothing. Raises Exception "Cannot open
// file ..." when the file cannot be read.
std::vector<std::string> ReadFileLines(const std::string& FileName);

// A list of strings, each with a datum of type TData (an object in the class library).
// Comparisons follow CaseSensitive (False by default): the locale's comparison.
template <class TData = TObject*>
class TStringList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    const std::string& Strings(int Index) const { return Items.at(static_cast<std::size_t>(Index)).String; }
    TData Objects(int Index) const { return Items.at(static_cast<std::size_t>(Index)).Object; }
    int Add(const std::string& S) { return AddObject(S, TData{}); }
    int AddObject(const std::string& S, TData Object) {
        Items.push_back(Item{S, Object});
        return Count() - 1;
    }
    void Clear() { Items.clear(); }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    int CompareStrings(std::string_view A, std::string_view B) const {
        return FCaseSensitive ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
    }
    // Orders the entries by CompareStrings; entries that compare equal keep their order.
    void Sort() {
        std::stable_sort(Items.begin(), Items.end(),
                         [this](const Item& a, const Item& b) { return CompareStrings(a.String, b.String) < 0; });
    }
    // Binary search of a sorted list. True when S was found, with Index at an entry equal
    // to S; otherwise Index is where S would be inserted.
    bool Find(std::string_view S, int& Index) const {
        int lo = 0, hi = Count() - 1;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            int c = CompareStrings(Items[static_cast<std::size_t>(mid)].String, S);
            if (c == 0) {
                Index = mid;
                return true;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        Index = lo;
        return false;
    }
    // Replaces the entries by the lines of the file (ReadFileLines), with empty data.
    void LoadFromFile(const std::string& FileName) {
        std::vector<std::string> lines = ReadFileLines(FileName);
        Items.clear();
        for (auto& line : lines) Items.push_back(Item{std::move(line), TData{}});
    }

private:
    struct Item {
        std::string String;
        TData Object;
    };
    std::vector<Item> Items;
    bool FCaseSensitive = false;
};

}  // namespace classlib
