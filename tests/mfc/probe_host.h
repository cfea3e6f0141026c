// A fresh machine with the probe control registered, and helpers to call it by dispatch id.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "probe_ids.h"
#include "support/temp_machine.h"
#include "support/variants.h"
#include "win/ole.h"

inline HRESULT CallModuleEntry(const char* path, const char* entry) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) return E_FAIL;
    auto fn = reinterpret_cast<LPFNREGISTERSERVER>(dlsym(h, entry));
    HRESULT hr = fn ? fn() : E_FAIL;
    dlclose(h);
    return hr;
}

class ProbeHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllRegisterServer"), S_OK);
        ASSERT_EQ(CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   probe.put_void()),
                  S_OK);
    }
    void TearDown() override {
        probe.reset();
        CoUninitialize();
    }

public:
    // Invokes dispid with the arguments in declaration order (they are passed right to left).
    HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
                 EXCEPINFO* excep = nullptr, UINT* arg_err = nullptr) {
        return InvokeInOrder(probe.get(), id, flags, std::move(args), result, excep, arg_err);
    }

    // The probe's Value(index), which must be readable.
    LONG ValueAt(SHORT index) {
        VARIANT arg{};
        arg.vt = VT_I2;
        arg.iVal = index;
        winplat::OleVariant result;
        EXPECT_EQ(Call(kProbeValue, DISPATCH_PROPERTYGET, {arg}, &result), S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        return result.lVal;
    }

protected:
    TempMachine machine;
    winplat::ComRef<IDispatch> probe;
};

