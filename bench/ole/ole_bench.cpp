// Costs of the COM layer on the paths a tree walk takes once per item: a dispatch call with and
// without a text argument, the raised-error path, and argument conversion; and activation, which
// hosts pay once per control.
//
//   build/.../bin/ole_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "module_registration.h"
#include "probe_ids.h"
#include "support/temp_machine.h"
#include "win/ole.h"

namespace {

// The order in the constructor matters: COM must be initialised and the module registered before
// CoCreateInstance can find the class.
struct Host {
    Host() {
        CoInitialize(nullptr);
        benchtree::RegisterModule(PROBE_MODULE);
        CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         probe.put_void());
    }
    TempMachine machine;
    winplat::ComRef<IDispatch> probe;
};

Host& TheHost() {
    // Created on the first call and kept for the whole run, so benchmarks call this before their
    // loops to leave the setup out of the timing.
    static Host* host = new Host;
    return *host;
}

void BM_InvokePropertyGet(benchmark::State& state) {
    IDispatch* probe = TheHost().probe.get();
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        probe->Invoke(kProbeCount, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                      nullptr);
        benchmark::DoNotOptimize(result.iVal);
    }
}
BENCHMARK(BM_InvokePropertyGet);

void BM_InvokeWithTextArgument(benchmark::State& state) {
    IDispatch* probe = TheHost().probe.get();
    // The text owns the BSTR and args[1] only borrows it, so the arguments are not cleared; that
    // would free the string twice. Allocating it here also keeps that cost out of the loop.
    winplat::OleStr text(std::string_view{"C:\\Data\\Projects\\Brackwell\\report.txt"});
    VARIANT args[2];
    args[0].vt = VT_BOOL;  // last argument first
    args[0].boolVal = VARIANT_TRUE;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = text.get();
    DISPPARAMS params{args, nullptr, 2, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        probe->Invoke(kProbeFlag, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                      nullptr);
        benchmark::DoNotOptimize(result.lVal);
    }
}
BENCHMARK(BM_InvokeWithTextArgument);

void BM_InvokeRaisingAnError(benchmark::State& state) {
    IDispatch* probe = TheHost().probe.get();
    VARIANT args[2];
    // Arguments are stored in reverse: the call passes the 16-bit 1005 first and the 32-bit 1005
    // second.
    args[0].vt = VT_I4;
    args[0].lVal = 1005;
    args[1].vt = VT_I2;
    args[1].iVal = 1005;
    DISPPARAMS params{args, nullptr, 2, 0};
    for (auto _ : state) {
        // Zeroed for each call, so a string the call does not fill stays null, which SysFreeString
        // accepts.
        EXCEPINFO excep{};
        probe->Invoke(kProbeFail, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &excep,
                      nullptr);
        // The caller owns the strings returned in EXCEPINFO. Freeing them in each pass stops them
        // piling up, and its cost counts as part of the error path.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
    }
}
BENCHMARK(BM_InvokeRaisingAnError);

void BM_ChangeTypeTextToLong(benchmark::State& state) {
    // The number is the smallest a VT_I4 can hold, and the blanks around it are part of what the
    // conversion has to handle.
    winplat::OleStr text(std::string_view{"  -2147483648 "});
    VARIANT src;
    src.vt = VT_BSTR;
    src.bstrVal = text.get();
    for (auto _ : state) {
        VARIANT dest;
        VariantInit(&dest);
        // The destination is a separate variant, so the source stays text and each pass parses it
        // again.
        VariantChangeType(&dest, &src, 0, VT_I4);
        benchmark::DoNotOptimize(dest.lVal);
    }
}
BENCHMARK(BM_ChangeTypeTextToLong);

void BM_CoCreateInstance(benchmark::State& state) {
    // Setup has already requested one object of this class, so the loop times later activations,
    // not the first.
    TheHost();
    for (auto _ : state) {
        // Scoped to one pass, so destroying the reference is timed together with the creation.
        winplat::ComRef<IDispatch> obj;
        CoCreateInstance(kProbeClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                         obj.put_void());
        benchmark::DoNotOptimize(obj.get());
    }
}
BENCHMARK(BM_CoCreateInstance);

}  // namespace

BENCHMARK_MAIN();
