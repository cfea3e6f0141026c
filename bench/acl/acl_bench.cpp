// Loading a tree's files into the access-list control and reading every entry by dispatch
// identifier, as the snapshot pass does: SetPathName, Count, then Names, Rights and Details of each
// entry, 10,000 files with 5 accounts each. Beside it, per pass, the raw descriptor reads of the
// same files (GetNamedSecurityInfoA and a LookupAccountSidA per ACE, as the security benchmark
// reads them), so the counters give the control's overhead per item as a ratio.
//
//   LoadAndReadWarm  lookups answered from the platform's cache
//   LoadAndReadCold  the account cache is stale before each pass (the directory changed)
//
//   build/.../bin/acl_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

#include "acl_ids.h"
#include "support/temp_machine.h"
#include "item_read.h"
#include "module_registration.h"
#include "tree_generator.h"
#include "win/kernel.h"
#include "win/ole.h"
#include "win/security.h"

namespace {

struct Fixture {
    Fixture() {
        tree = benchtree::GenerateTree('T', machine.MapDrive('T'));
        benchtree::RegisterModule(ACL_MODULE);
        CoInitialize(nullptr);
        if (CoCreateInstance(CLSID_Acl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             acl.put_void()) != S_OK)
            throw std::runtime_error("cannot create the control");
    }
    ~Fixture() {
        acl.reset();
        CoUninitialize();
    }
    TempMachine machine;
    benchtree::GeneratedTree tree;
    winplat::ComRef<IDispatch> acl;
};

Fixture* g_fixture = nullptr;

Fixture& TheFixture() {
    if (g_fixture == nullptr) g_fixture = new Fixture;
    return *g_fixture;
}

HRESULT Call(IDispatch* acl, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
    DISPPARAMS params{args, nullptr, count, 0};
    EXCEPINFO excep{};
    UINT argErr = 0;
    VariantInit(result);
    const HRESULT hr = acl->Invoke(id, IID_NULL, 0, flags, &params, result, &excep, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrHelpFile);
    }
    return hr;
}

// One file through the control; returns the number of entries read, or -1.
int LoadAndRead(IDispatch* acl, const std::string& path) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR;  // rgvarg holds the last argument first
    args[1].bstrVal = winplat::bstr_from_utf8(path);
    args[0].vt = VT_BOOL;
    args[0].boolVal = VARIANT_FALSE;
    VARIANT result;
    HRESULT hr = Call(acl, dispidSetPathName, DISPATCH_METHOD, args, 2, &result);
    VariantClear(&args[1]);
    if (hr != S_OK) return -1;
    if (Call(acl, dispidCount, DISPATCH_PROPERTYGET, nullptr, 0, &result) != S_OK) return -1;
    const SHORT count = result.iVal;
    for (SHORT i = 0; i < count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I2;
        index.iVal = i;
        for (DISPID id : {dispidNames, dispidRights, dispidDetails}) {
            if (Call(acl, id, DISPATCH_PROPERTYGET, &index, 1, &result) != S_OK) return -1;
            VariantClear(&result);
        }
    }
    return count;
}

void LoadAndReadTree(benchmark::State& state, bool cold) {
    Fixture& f = TheFixture();
    int flip = 0;
    std::int64_t items = 0;
    std::int64_t entries = 0;
    double rawSeconds = 0;
    double controlSeconds = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            benchtree::MakeLookupsStale(flip);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& path : f.tree.files) {
            const int n = LoadAndRead(f.acl.get(), path);
            if (n < 0) state.SkipWithError("load failed");
            entries += n;
        }
        controlSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        items += static_cast<std::int64_t>(f.tree.files.size());

        state.PauseTiming();
        if (cold) benchtree::MakeLookupsStale(flip);
        const auto rawStart = std::chrono::steady_clock::now();
        for (const std::string& path : f.tree.files)
            if (benchtree::ReadAndNameAces(path) < 0) state.SkipWithError("raw read failed");
        rawSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - rawStart).count();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(items);
    const double n = static_cast<double>(items);
    state.counters["entries_per_item"] = items ? static_cast<double>(entries) / n : 0;
    state.counters["raw_us_per_item"] = items ? rawSeconds * 1e6 / n : 0;
    state.counters["control_us_per_item"] = items ? controlSeconds * 1e6 / n : 0;
    state.counters["overhead_ratio"] = rawSeconds > 0 ? controlSeconds / rawSeconds : 0;
}

void BM_LoadAndReadWarm(benchmark::State& state) { LoadAndReadTree(state, false); }
void BM_LoadAndReadCold(benchmark::State& state) { LoadAndReadTree(state, true); }

}  // namespace

BENCHMARK(BM_LoadAndReadWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadAndReadCold)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_fixture;  // removes the generated tree and the machine directory
    return 0;
}
