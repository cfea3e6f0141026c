// Path resolution and listings at tree-walk scale: an exact path (as listings hand them back),
// a path whose folder names differ in case from the disk below a large parent (as after Imprint
// lower-cases its start folder), and a listing of a large directory.
//
//   build/.../bin/kernel_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/drives.h"
#include "support/temp_machine.h"
#include "win/files.h"
#include "win/nt_path.h"

namespace {

constexpr int kSiblings = 10000;

// One machine for the whole run: T:\Home holds kSiblings folders, one of which leads on to a
// few levels and a folder with kSiblings files.
struct Tree {
    Tree() {
        folder = machine.MapDrive('T');
        namespace fs = std::filesystem;
        for (int i = 0; i < kSiblings; ++i)
            fs::create_directories(folder + "/Home/User" + std::to_string(i));
        fs::create_directories(folder + "/Home/User42/Projects/Brackwell/Data");
        for (int i = 0; i < kSiblings; ++i)
            std::ofstream(folder + "/Home/User42/Projects/Brackwell/Data/File" + std::to_string(i) +
                          ".txt");
    }
    TempMachine machine;
    std::string folder;
};

Tree& TheTree() {
    static Tree* tree = new Tree;
    return *tree;
}

void BM_ResolveExact(benchmark::State& state) {
    TheTree();
    for (auto _ : state) {
        auto r =
            winplat::ResolveNtPath("T:\\Home\\User42\\Projects\\Brackwell\\Data\\File4711.txt");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ResolveExact);

void BM_ResolveFoldedBelowLargeParent(benchmark::State& state) {
    TheTree();
    int i = 0;
    for (auto _ : state) {
        const std::string path = "t:\\home\\user42\\projects\\brackwell\\data\\file" +
                                 std::to_string(i++ % kSiblings) + ".TXT";
        auto r = winplat::ResolveNtPath(path);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ResolveFoldedBelowLargeParent);

void BM_ListLargeDirectory(benchmark::State& state) {
    TheTree();
    for (auto _ : state) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA("T:\\Home\\User42\\Projects\\Brackwell\\Data\\*.*", &data);
        int n = 1;
        while (FindNextFileA(find, &data)) ++n;
        FindClose(find);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * (kSiblings + 2));
}
BENCHMARK(BM_ListLargeDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
