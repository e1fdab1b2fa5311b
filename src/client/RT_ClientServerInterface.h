// The host's client object: its interface layout and the holder of the one instance.
#pragma once

#include <windows.h>

#include <cstdint>

// Interface base with the three reference-counting operations at positions 0..2.
struct IInterface {
    virtual HRESULT __stdcall QueryInterface(const GUID& iid, void** obj) = 0;
    virtual ULONG __stdcall AddRef() = 0;
    virtual ULONG __stdcall Release() = 0;
};

// What-this popup handler the client hands out; only HandleHelpPopup (position 12) is used.
struct IHelpPopupHandler : IInterface {
    virtual void __stdcall Reserved3() = 0;
    virtual void __stdcall Reserved4() = 0;
    virtual void __stdcall Reserved5() = 0;
    virtual void __stdcall Reserved6() = 0;
    virtual void __stdcall Reserved7() = 0;
    virtual void __stdcall Reserved8() = 0;
    virtual void __stdcall Reserved9() = 0;
    virtual void __stdcall Reserved10() = 0;
    virtual void __stdcall Reserved11() = 0;
    virtual std::int32_t __stdcall HandleHelpPopup() = 0;  // 12
};

// {4C11EF71-6297-4E2B-90D1-7F5F1A9E2ADE}; 39 operations of its own after IInterface.
struct IClient : IInterface {
    virtual void __stdcall Reserved3() = 0;
    virtual void __stdcall Reserved4() = 0;
    virtual void __stdcall Reserved5() = 0;
    virtual void __stdcall Reserved6() = 0;
    virtual void __stdcall Reserved7() = 0;
    virtual void __stdcall Reserved8() = 0;
    virtual HWND __stdcall GetHelpOwnerWindow() = 0;  // 9
    virtual void __stdcall Reserved10() = 0;
    virtual void __stdcall Reserved11() = 0;
    virtual void __stdcall Reserved12() = 0;
    virtual void __stdcall Reserved13() = 0;
    virtual void __stdcall Reserved14() = 0;
    virtual HWND __stdcall GetMainWindow() = 0;  // 15
    virtual void __stdcall Reserved16() = 0;
    // 17. The host hands the counted reference back through a hidden last parameter, as its
    // compiler does for every interface-typed result: Result names an empty variable.
    virtual void __stdcall GetHelpPopupHandler(std::int32_t Index, const char* Name,
                                               IHelpPopupHandler** Result) = 0;
    virtual void __stdcall Reserved18() = 0;
    virtual void __stdcall Reserved19() = 0;
    virtual void __stdcall Reserved20() = 0;
    virtual void __stdcall Reserved21() = 0;
    virtual void __stdcall Reserved22() = 0;
    virtual void __stdcall Reserved23() = 0;
    virtual void __stdcall Reserved24() = 0;
    virtual void __stdcall Reserved25() = 0;
    virtual void __stdcall Reserved26() = 0;
    virtual void __stdcall Reserved27() = 0;
    virtual void __stdcall Reserved28() = 0;
    virtual void __stdcall Reserved29() = 0;
    virtual void __stdcall Reserved30() = 0;
    virtual void __stdcall Reserved31() = 0;
    virtual void __stdcall Reserved32() = 0;
    virtual void __stdcall Reserved33() = 0;
    virtual void __stdcall Reserved34() = 0;
    virtual void __stdcall Reserved35() = 0;
    virtual void __stdcall Reserved36() = 0;
    virtual void __stdcall Reserved37() = 0;
    virtual void __stdcall Reserved38() = 0;
    // 39. The host's own text: callers copy it and never free it.
    virtual const char* __stdcall GetHelpAliasModule(const char* Alias) = 0;
    virtual void __stdcall Reserved40() = 0;
    virtual void __stdcall Reserved41() = 0;
};

extern const GUID IID_IClient;

// A counted interface reference: adds a reference on copy, releases on destruction.
template <typename T>
class TInterfaceRef {
public:
    TInterfaceRef() = default;
    // Takes over a reference the callee already counted.
    static TInterfaceRef Adopt(T* p) {
        TInterfaceRef r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static TInterfaceRef Share(T* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }
    TInterfaceRef(const TInterfaceRef& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    TInterfaceRef(TInterfaceRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    TInterfaceRef& operator=(TInterfaceRef o) noexcept {
        T* t = p_;
        p_ = o.p_;
        o.p_ = t;
        return *this;
    }
    ~TInterfaceRef() { reset(); }
    void reset() {
        if (p_) {
            T* t = p_;
            p_ = nullptr;
            t->Release();
        }
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Address for an out-parameter; the variable must be empty.
    T** put() { return &p_; }

private:
    T* p_ = nullptr;
};

using IClientRef = TInterfaceRef<IClient>;
using IHelpPopupHandlerRef = TInterfaceRef<IHelpPopupHandler>;

namespace RT_ClientServerInterface {

// The host's client object, held without a reference of its own.
extern IClient* ClientObject;

void SetClient(IClient* Client);
// A counted copy of the client object; empty when there is none. The caller releases it.
IClientRef GetClient();

void InitializeClientServerInterface();

}  // namespace RT_ClientServerInterface
