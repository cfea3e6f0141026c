// Snapshot files at tree scale: reading a snapshot of 200000 items line by line (what the apply
// pass does), reading its header, and reading and rewriting a library of 20000 snapshots.
//
//   build/.../bin/engine_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "engine/misc_utils.h"
#include "engine/snapshot.h"
#include "rtl/string_list.h"
#include "rtl/text_file.h"
#include "support/temp_machine.h"

namespace {

constexpr int kItems = 200000;
constexpr int kSnapshots = 20000;

// Both input files are built once and shared by all benchmarks here. The machine member is
// constructed before the constructor body runs, so drive B is mapped by the time the library is
// written through it.
struct Files {
    Files() {
        const std::string folder = machine.MapDrive('B');
        std::ofstream snap(folder + "/tree.snp", std::ios::binary);
        // The D record is the first item and the loop below starts at 1, so 1 + 199999 items match
        // the count in the header.
        snap << "I|" << kItems << "|$0=Owner\r\nD|\r\nA|$0|-RWXDPOA|-RWXDPOA\r\nE|\r\n";
        for (int i = 1; i < kItems; ++i) {
            // Integer division puts up to a thousand files in an area: file 999 falls in area0,
            // files 1000 to 1999 in area1.
            snap << "F|\\Projects\\area" << i / 1000 << "\\report-" << i << ".doc\r\n"
                 << "A|CORP\\Domain Users|-R-X----\r\nA|BUILTIN\\Administrators|-------A\r\n"
                 << "A|$0|-RWXD---\r\nE|\r\n";
        }
        TStringList list;
        for (int i = 0; i < kSnapshots; ++i) {
            list.Add("snap" + std::to_string(i) + ".snp=Snapshot number " + std::to_string(i));
        }
        WriteLibraryFile("B:\\lib.slb", "Build servers", list);
    }
    TempMachine machine;
};

Files& TheFiles() {
    static Files* files = new Files;
    return *files;
}

void BM_ReadSnapshotLines(benchmark::State& state) {
    // The first call generates the files, which must happen before the timed loop starts.
    TheFiles();
    std::int64_t lines = 0;
    for (auto _ : state) {
        TextFile f("B:\\tree.snp");
        f.Reset();
        std::string field;
        // One pass reads 999999 lines: 4 for the header and root, then 5 for each of the 199999
        // files. The rate reported is therefore lines per second, not items.
        while (!f.Eof()) {
            std::string line = f.ReadLn();
            GetToken("|", line, field);
            benchmark::DoNotOptimize(field);
            ++lines;
        }
        f.Close();
    }
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReadSnapshotLines)->Unit(benchmark::kMillisecond);

void BM_GetSnapshotInfo(benchmark::State& state) {
    TheFiles();
    for (auto _ : state) {
        std::int32_t entries = 0;
        std::int32_t params = 0;
        benchmark::DoNotOptimize(GetSnapshotInfo("B:\\tree.snp", entries, params));
    }
}
BENCHMARK(BM_GetSnapshotInfo)->Unit(benchmark::kMicrosecond);

void BM_ReadLibrary(benchmark::State& state) {
    TheFiles();
    for (auto _ : state) {
        // Fresh in each pass, so no entries carry over from the pass before; building and
        // destroying the list is part of the measured time.
        std::string desc;
        TStringList list;
        benchmark::DoNotOptimize(ReadLibraryFile("B:\\lib.slb", desc, list));
    }
    state.SetItemsProcessed(state.iterations() * kSnapshots);
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary(benchmark::State& state) {
    TheFiles();
    std::string desc;
    TStringList list;
    // Read once outside the loop so that only writing is timed. The same content goes back to the
    // same path.
    ReadLibraryFile("B:\\lib.slb", desc, list);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteLibraryFile("B:\\lib.slb", desc, list));
    }
    state.SetItemsProcessed(state.iterations() * kSnapshots);
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
