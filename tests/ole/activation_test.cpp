// In-process activation through the registry: the probe control module is registered in a fresh
// machine and created, shared, refused and unloaded as hosts see it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <thread>

#include "counted.h"
#include "probe_host.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {

// RTLD_NOLOAD yields a handle only if the module is already in the process, so asking never loads
// it. The handle counts as a reference and is closed at once, or the check itself would keep the
// module loaded.
bool ModuleLoaded() {
    void* h = dlopen(PROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
}

// Points a class at a server file by hand, without the module's own registration. A second call
// for the same class overwrites the path. A failed ASSERT leaves only this helper, not the calling
// test.
void SetServer(const CLSID& clsid, const std::string& path) {
    std::string key = "CLSID\\" + winplat::guid_to_string(clsid) + "\\InprocServer32";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
}

// COM is initialised for the test's thread but nothing is registered, so each test chooses the
// state of the registry it starts from.
class Activation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }
    HRESULT Create(winplat::ComRef<IDispatch>* out, REFCLSID clsid = kProbeClsid) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                out->put_void());
    }
    TempMachine machine;
};

TEST_F(Activation, AClassThatIsNotRegisteredIsRefused) {
    winplat::ComRef<IDispatch> obj;
    EXPECT_EQ(Create(&obj), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(obj);
    // The refusal comes from the registry lookup, before any module is loaded.
    EXPECT_FALSE(ModuleLoaded());
}

TEST_F(Activation, RegisteredClassIsCreatedAndRefusedAgainAfterUnregistering) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    winplat::ComRef<IDispatch> obj;
    ASSERT_EQ(Create(&obj), S_OK);
    // The object answers its own dispatch interface and has one identity.
    winplat::ComRef<IUnknown> a, b;
    ASSERT_EQ(obj.query(kProbeDispatchIID, &a), S_OK);
    ASSERT_EQ(obj.query(IID_IUnknown, &b), S_OK);
    // Identity in COM is decided by the IUnknown pointer; here the probe's dispatch interface must
    // be that same pointer.
    EXPECT_EQ(static_cast<void*>(a.get()), static_cast<void*>(b.get()));
    obj.reset();
    a.reset();
    b.reset();

    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllUnregisterServer"), S_OK);
    EXPECT_EQ(Create(&obj), REGDB_E_CLASSNOTREG);
}

TEST_F(Activation, TheModuleIsLoadedOnceAndUnloadedWhenUnused) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    winplat::ComRef<IDispatch> first, second;
    ASSERT_EQ(Create(&first), S_OK);
    ASSERT_EQ(Create(&second), S_OK);
    EXPECT_NE(first.get(), second.get());
    ASSERT_TRUE(ModuleLoaded());
    // Opened only to look up the entry point. It has to be closed again below, or this reference
    // would keep the module loaded past the final check.
    void* handle = dlopen(PROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    auto can_unload = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(can_unload, nullptr);
    EXPECT_EQ(can_unload(), S_FALSE);
    dlclose(handle);

    // Objects alive: the module stays, and both objects share it.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded());
    first.reset();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded());
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    winplat::OleVariant count;
    // Calling the second object after the first has gone and unused libraries were freed shows
    // that the code behind it is still in place.
    EXPECT_EQ(second->Invoke(kProbeCount, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count,
                             nullptr, nullptr),
              S_OK);
    // With the last object released, the next sweep may unload the module.
    second.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleLoaded());

    // The next activation loads it again.
    ASSERT_EQ(Create(&first), S_OK);
    EXPECT_TRUE(ModuleLoaded());
}

TEST_F(Activation, AServerLockKeepsTheModule) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    winplat::ComRef<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kProbeClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.put_void()),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // Detaching hands the reference over to raw without releasing it, so it must be released by
    // hand.
    IClassFactory* raw = factory.detach();
    raw->Release();  // the lock alone holds the module now
    CoFreeUnusedLibraries();
    ASSERT_TRUE(ModuleLoaded());
    raw->AddRef();
    // Undoing the lock removes the last hold on the module, and the sweep that follows unloads it.
    EXPECT_EQ(raw->LockServer(FALSE), S_OK);
    raw->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleLoaded());
}

TEST_F(Activation, FailuresNameTheirCause) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    winplat::ComRef<IUnknown> unk;
    winplat::ComRef<IDispatch> obj;
    // Aggregation is not offered; an interface the object lacks leaves the out-pointer null.
    Counted outer;
    EXPECT_EQ(CoCreateInstance(kProbeClsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               unk.put_void()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITypeLib,
                               unk.put_void()),
              E_NOINTERFACE);
    EXPECT_FALSE(unk);
    // The class is registered with an in-process server only, so asking for a local server finds
    // nothing.
    EXPECT_EQ(CoCreateInstance(kProbeClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               obj.put_void()),
              REGDB_E_CLASSNOTREG);

    const CLSID other{0xB7A1FFFF, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x99}};
    // The same class is pointed at three files in turn, so only the server path differs between
    // the results: a module that does not offer the class, a file that does not exist, and a
    // module that gives CO_E_ERRORINDLL.
    SetServer(other, PROBE_MODULE);
    EXPECT_EQ(Create(&obj, other), CLASS_E_CLASSNOTAVAILABLE);
    SetServer(other, machine.root() + "/missing.ocx");
    EXPECT_EQ(Create(&obj, other), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    SetServer(other, WINPLAT_MODULE);
    EXPECT_EQ(Create(&obj, other), CO_E_ERRORINDLL);
}

TEST_F(Activation, EachThreadInitialisesComBeforeActivating) {
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    // S_FALSE is still a success and has to be balanced by CoUninitialize. The refused change of
    // mode below adds no count and so gets no matching call.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // nested: counted
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);

    winplat::ComRef<IDispatch> obj;
    ASSERT_EQ(Create(&obj), S_OK);
    // Both start with values opposite to the expected ones, so a result the thread never stored
    // would fail the checks.
    HRESULT uninitialised = S_OK, call = E_FAIL;
    // The thread deliberately skips CoInitialize. Its results are read only after the join, on the
    // test's own thread.
    std::thread([&] {
        winplat::ComRef<IDispatch> other;
        uninitialised = CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IDispatch, other.put_void());
        // An object created elsewhere may still be called here, as the snapshot worker does.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        winplat::OleVariant count;
        call = obj->Invoke(kProbeCount, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count,
                           nullptr, nullptr);
    }).join();
    EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
    EXPECT_EQ(call, S_OK);
}

TEST_F(Activation, ProgramIdentifiersLeadToTheClassAndBack) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"Probe.ProbeCtrl.1", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
    // The lookup ignores case, while the reverse lookup below returns the spelling that was
    // registered.
    ASSERT_EQ(CLSIDFromProgID(u"probe.probectrl.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kProbeClsid);
    LPOLESTR progid = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kProbeClsid, &progid), S_OK);
    EXPECT_EQ(std::u16string(progid), u"Probe.ProbeCtrl.1");
    // The string was allocated for the caller, who frees it with the COM task allocator.
    CoTaskMemFree(progid);
    // The page is registered, but has no program identifier to return, and that gives the same
    // status as an unknown class.
    EXPECT_EQ(ProgIDFromCLSID(kProbePageClsid, &progid), REGDB_E_CLASSNOTREG);
}

}  // namespace
