// Speed of the item tree and the permissions grid on wide directories: filling the tree (by name
// and by extension) must stay linear in the number of entries, and refilling the grid for a page
// at the end of the tree, as every scroll does, must not grow with the lines above the page
// beyond one walk. The reported complexity says whether they do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "components/string_grid_blk.h"
#include "support/temp_machine.h"
#include "vcl/com_ctrls.h"
#include "vcl/forms.h"
#include "warden/perms_ctrl.h"
#include "warden/tree_utils.h"

namespace fs = std::filesystem;

namespace {

// A drive T: whose folder "wide" holds count files with a mix of extensions.
std::string WideFolder(TempMachine& machine, int count) {
    const std::string drive = machine.MapDrive('T');
    fs::create_directories(fs::path(drive) / "wide");
    const char* ext[] = {".txt", ".exe", ".dll", ".doc", ""};
    for (int i = 0; i < count; ++i)
        std::ofstream(fs::path(drive) / "wide" / ("file" + std::to_string(i) + ext[i % 5]));
    return drive;
}

void FillTree(benchmark::State& state, bool by_ext) {
    TempMachine machine;
    const int count = static_cast<int>(state.range(0));
    WideFolder(machine, count);
    TTreeView dirs(nullptr);
    TTreeNode* wide = dirs.Items().AddChild(dirs.Items().Add(nullptr, "(T:)"), "wide");
    TTreeView tree(nullptr);
    for (auto _ : state) {
        FillItemTree(wide, tree, by_ext);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    FreeAllData(tree);
    state.SetComplexityN(count);
}

}  // namespace

static void BM_FillItemTreeByName(benchmark::State& state) { FillTree(state, false); }
BENCHMARK(BM_FillItemTreeByName)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

static void BM_FillItemTreeByExtension(benchmark::State& state) { FillTree(state, true); }
BENCHMARK(BM_FillItemTreeByExtension)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

static void BM_FillGridLastPage(benchmark::State& state) {
    TempMachine machine;
    const int count = static_cast<int>(state.range(0));
    WideFolder(machine, count);
    TTreeView dirs(nullptr);
    TTreeNode* wide = dirs.Items().AddChild(dirs.Items().Add(nullptr, "(T:)"), "wide");
    TTreeView tree(nullptr);
    tree.resize(300, 600);
    tree.show();
    FillItemTree(wide, tree, false);
    PageRows(tree);
    TTreeNode* root = tree.Items().GetFirstNode();
    tree.SetTopItem(root->Item(root->Count() - 1));
    TStringGridBlk grid(nullptr);
    grid.SetColCount(9);
    for (auto _ : state) {
        FillGrid(tree, grid, "T:\\wide");
        benchmark::DoNotOptimize(grid.RowCount());
    }
    FreeAllData(tree);
    state.SetComplexityN(count);
    state.counters["rows"] = grid.RowCount();
}
BENCHMARK(BM_FillGridLastPage)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
