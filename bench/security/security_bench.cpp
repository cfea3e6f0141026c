// Reading the descriptors of a tree as the access-list control does (GetNamedSecurityInfoA for the
// DACL, then LookupAccountSidA for every ACE): 10,000 files with 5 accounts each.
//
//   ReadTree...Cold  the account cache is stale before each pass (the directory changed)
//   ReadTree...Warm  nothing changed since the last pass
//   ReadInheritedTree...  the same with files that have no descriptor of their own: each read
//                         computes what the file inherits from its directory
//
// Counters: items per second, and the SQL statements the process ran per item (every statement
// the machine store prepares or executes, counted at the SQLite boundary): about zero when warm.
//
//   build/.../bin/security_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <atomic>

#include "support/temp_machine.h"
#include "item_read.h"
#include "tree_generator.h"
#include "win/kernel.h"
#include "win/security.h"

namespace {

std::atomic<std::uint64_t> g_statements{0};

}  // namespace

// Every statement of the store passes here on its way to SQLite.
extern "C" __attribute__((visibility("default"))) int sqlite3_prepare_v3(sqlite3* db,
                                                                         const char* sql, int bytes,
                                                                         unsigned int flags,
                                                                         sqlite3_stmt** statement,
                                                                         const char** tail) {
    using Prepare = int (*)(sqlite3*, const char*, int, unsigned int, sqlite3_stmt**, const char**);
    static Prepare real = reinterpret_cast<Prepare>(dlsym(RTLD_NEXT, "sqlite3_prepare_v3"));
    g_statements.fetch_add(1, std::memory_order_relaxed);
    return real(db, sql, bytes, flags, statement, tail);
}

extern "C" __attribute__((visibility("default"))) int sqlite3_exec(sqlite3* db, const char* sql,
                                                                   int (*callback)(void*, int,
                                                                                   char**, char**),
                                                                   void* argument, char** error) {
    using Exec = int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    static Exec real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "sqlite3_exec"));
    g_statements.fetch_add(1, std::memory_order_relaxed);
    return real(db, sql, callback, argument, error);
}

namespace {

struct Fixture {
    Fixture() {
        tree = benchtree::GenerateTree('T', machine.MapDrive('T'));
        benchtree::TreeShape inheriting;
        inheriting.file_descriptors = false;
        inherited = benchtree::GenerateTree('U', machine.MapDrive('U'), inheriting);
    }
    TempMachine machine;
    benchtree::GeneratedTree tree;       // every item has a descriptor of its own
    benchtree::GeneratedTree inherited;  // the files inherit from their directory
};

Fixture* g_fixture = nullptr;

Fixture& TheFixture() {
    if (g_fixture == nullptr) g_fixture = new Fixture;
    return *g_fixture;
}

void ReadTree(benchmark::State& state, bool cold, bool inherited) {
    const benchtree::GeneratedTree& tree = inherited ? TheFixture().inherited : TheFixture().tree;
    int flip = 0;
    std::uint64_t statements = 0;
    std::int64_t items = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            benchtree::MakeLookupsStale(flip);
            state.ResumeTiming();
        }
        std::uint64_t before = g_statements.load();
        for (const std::string& path : tree.files) {
            if (benchtree::ReadAndNameAces(path) < 0) state.SkipWithError("read failed");
        }
        statements += g_statements.load() - before;
        items += static_cast<std::int64_t>(tree.files.size());
    }
    state.SetItemsProcessed(items);
    state.counters["statements_per_item"] =
        items ? static_cast<double>(statements) / static_cast<double>(items) : 0;
}

void BM_ReadTreeCold(benchmark::State& state) { ReadTree(state, true, false); }
void BM_ReadTreeWarm(benchmark::State& state) { ReadTree(state, false, false); }
void BM_ReadInheritedTreeCold(benchmark::State& state) { ReadTree(state, true, true); }
void BM_ReadInheritedTreeWarm(benchmark::State& state) { ReadTree(state, false, true); }

}  // namespace

BENCHMARK(BM_ReadTreeCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadTreeWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadInheritedTreeCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadInheritedTreeWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_fixture;  // removes the generated trees and the machine directory
    return 0;
}
