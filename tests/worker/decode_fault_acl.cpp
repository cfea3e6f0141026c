// A control module for one fault the real control cannot produce on demand: a DeleteItem that
// fails to decode the object again (1005). Registered in a test's machine under the control's
// class in place of ACL.OCX, it creates the real control (the module BRACKWELL_REAL_ACL names)
// and passes every call through, except DeleteItem, by BRACKWELL_DELETE_FAULT:
//   "removes": the real DeleteItem runs, then the call fails with 1005 (the entry is gone);
//   "stuck":   the call fails with 1005 and nothing is removed.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "win/com.h"
#include "win/oleauto.h"

namespace {

constexpr CLSID kClsidAcl{
    0x4A9E04B8, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
constexpr IID kDiidDAcl{
    0x4A9E04B6, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
// Must be the id the real control gives DeleteItem, since callers look ids up through its
// GetIDsOfNames.
constexpr DISPID kDeleteItem = 3;
// 0x800A0000 is the range automation controls use for their own error numbers; adding 1005 (0x3ED)
// gives 0x800A03ED.
constexpr SCODE kDecodeFailed = static_cast<SCODE>(0x800A0000u + 1005);

bool Same(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Owns one reference to the real control, taken over from CreateInstance and given back in the
// destructor. Names and type information come from the real object, so only Invoke has to look at
// which method is called.
class FaultyAcl final : public IDispatch {
  public:
    explicit FaultyAcl(IDispatch* real) : real_(real) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // The control's own dispatch interface gets the same pointer, because a dispinterface has
        // no functions beyond those of IDispatch.
        if (Same(riid, IID_IUnknown) || Same(riid, IID_IDispatch) || Same(riid, kDiidDAcl)) {
            AddRef();
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because refs_ is gone once the object is deleted.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return real_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return real_->GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override {
        return real_->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                     UINT* arg_err) override {
        if (id != kDeleteItem)
            return real_->Invoke(id, riid, lcid, flags, params, result, excep, arg_err);
        // Read on each DeleteItem call, so the fault can change while the object lives. Any value
        // but "removes", or none at all, acts as "stuck".
        const char* fault = std::getenv("BRACKWELL_DELETE_FAULT");
        if (fault != nullptr && std::strcmp(fault, "removes") == 0) {
            const HRESULT hr = real_->Invoke(id, riid, lcid, flags, params, result, excep, arg_err);
            // A genuine failure goes back unchanged; only a successful removal is turned into the
            // 1005 failure.
            if (FAILED(hr)) return hr;
        }
        // A caller may pass no EXCEPINFO and then learns of the failure from the return code
        // alone. The struct is cleared first so that the fields not set here are zero.
        if (excep != nullptr) {
            *excep = EXCEPINFO{};
            excep->scode = kDecodeFailed;
            excep->bstrDescription =
                SysAllocString(u"Failed to Set Path (Exception thrown during Decode)");
        }
        return DISP_E_EXCEPTION;
    }

  private:
    ~FaultyAcl() { real_->Release(); }

    IDispatch* real_;
    std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (Same(riid, IID_IUnknown) || Same(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object, so the counts are fixed and Release never deletes it;
    // QueryInterface can therefore hand it out without AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        const char* path = std::getenv("BRACKWELL_REAL_ACL");
        // The module stays open because the code of the object made from it must remain loaded.
        // RTLD_LOCAL keeps its DllGetClassObject apart from the one exported here.
        void* module = path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (module == nullptr) return E_FAIL;
        using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
        auto get = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
        IClassFactory* real_factory = nullptr;
        if (get == nullptr ||
            FAILED(get(kClsidAcl, IID_IClassFactory, reinterpret_cast<void**>(&real_factory))))
            return E_FAIL;
        IDispatch* real = nullptr;
        const HRESULT hr =
            real_factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&real));
        real_factory->Release();
        if (FAILED(hr)) return hr;
        auto* faulty = new FaultyAcl(real);
        const HRESULT q = faulty->QueryInterface(riid, ppv);
        // The wrapper's count starts at 1, is 2 after a successful query and 1 again here, which
        // is the caller's. After a failed query it drops to 0, which frees the wrapper and
        // releases the real control.
        faulty->Release();
        return q;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID riid,
                                                                            void** ppv) {
    if (!Same(clsid, kClsidAcl)) {
        *ppv = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, ppv);
}

// No count of live objects is kept, so the answer is always that the module must stay loaded.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
