// Speed of the components that grow with what they show: expanding a directory of many
// sub-directories in the directory tree (each read one level ahead), and filling the tabbed list
// box, whose extent is kept item by item. Both must stay linear in the number of entries; the
// reported complexity says whether they do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "components/dir_tree.h"
#include "components/list_box_tabs.h"
#include "support/temp_machine.h"
#include "vcl/forms.h"

namespace fs = std::filesystem;

static void BM_DirTreeExpandWideDirectory(benchmark::State& state) {
    TempMachine machine;
    std::string drive = machine.MapDrive('T');
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        fs::create_directories(fs::path(drive) / ("dir" + std::to_string(i)) / "sub");
    for (auto _ : state) {
        TDirTree tree(nullptr);
        tree.ReadOnStart = true;
        tree.CreateWnd();
        TTreeNode* root = tree.Items().GetFirstNode();
        for (TTreeNode* n = root; n; n = n->GetNextSibling())
            if (n->Text() == "(T:)") root = n;
        root->Expand(false);
        benchmark::DoNotOptimize(root->Count());
    }
    state.SetComplexityN(count);
    state.counters["nodes"] = count * 2.0;
}
BENCHMARK(BM_DirTreeExpandWideDirectory)
    ->RangeMultiplier(4)
    ->Range(128, 2048)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

static void BM_ListBoxTabsFill(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TListBoxTabs box(nullptr);
        box.SetTabsPix({120});
        for (int i = 0; i < count; ++i)
            box.Add("account" + std::to_string(i) + "\tdescription of the account");
        benchmark::DoNotOptimize(box.ScrollWidth());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ListBoxTabsFill)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
