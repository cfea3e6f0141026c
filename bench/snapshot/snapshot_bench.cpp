// The create pass and the apply pass (add and replace) of the snapshot worker on a generated tree,
// through the registered control, and beside them on the same tree the dump and restore of the
// stored descriptors with getfattr and setfattr: seconds, items per second, peak memory, ratios.
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/misc_utils.h"
#include "engine/snap_thread.h"
#include "support/temp_machine.h"
#include "module_registration.h"
#include "tree_generator.h"
#include "win/com.h"

namespace {

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKb(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

void Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command);
}

// The same snapshot with every permission changed, so that applying it writes every entry.
void WriteChanged(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("A|", 0) == 0) {
            const std::size_t account_end = line.find('|', 2);
            std::string changed = line.substr(0, account_end);
            for (std::size_t p = account_end; p != std::string::npos; p = line.find('|', p + 1))
                changed += "|-RW-----";
            line = changed + "\r";
        }
        out << line << "\n";
    }
}

// Reports nothing: the numbers are the point, not the log.
class Quiet final : public TSnapReporter {
  public:
    bool Console() const override { return true; }
    void ShowCreateStart() override {}
    void ShowProcessStart(std::uint8_t, std::int32_t) override {}
    void UpdateProgress(const std::string&, std::int32_t, std::int32_t) override {}
    void ShowFailedItem(const std::string&) override { ++failed; }
    void ShowInvalidFormat() override {}
    void ShowSummary(const std::string&, const std::string& second) override { summary = second; }
    int failed = 0;
    std::string summary;
};

void Report(const char* what, double seconds, int items, long peak_kb) {
    std::printf("%-34s %8.3f s  %10.0f items/s  peak %7ld KiB\n", what, seconds, items / seconds,
                peak_kb);
}

}  // namespace

int main(int argc, char** argv) {
    benchtree::TreeShape shape;
    shape.files = argc > 1 ? std::atoi(argv[1]) : 20000;
    shape.files_per_dir = argc > 2 ? std::atoi(argv[2]) : 10;
    shape.accounts_per_item = argc > 3 ? std::atoi(argv[3]) : 4;
    shape.account_pool = 50;
    try {
        TempMachine machine;
        const std::string folder = machine.MapDrive('B');
        const std::string snaps = machine.MapDrive('S');
        const benchtree::GeneratedTree tree = benchtree::GenerateTree('B', folder, shape);
        const int items = 1 + static_cast<int>(tree.files.size() + tree.directories.size());
        std::printf("tree: %zu files, %zu directories, %d accounts each, %d items with the root\n",
                    tree.files.size(), tree.directories.size(), shape.accounts_per_item, items);

        benchtree::RegisterModule(ACL_MODULE);
        CoInitialize(nullptr);
        SetLogLevel(LOG_NONE);

        const std::string dump = machine.root() + "/ntsd.dump";
        const double getfattr = Seconds([&] {
            Shell("cd '" + folder + "' && getfattr -R -d -m user.ntsd -e hex . > '" + dump + "'");
        });
        const long getfattr_kb = PeakKb(RUSAGE_CHILDREN);

        struct Phase {
            const char* what;
            double seconds;
            long peak_kb;
        };
        std::vector<Phase> phases;
        {
            TAccessList acl;
            auto run = [&](const char* what, std::uint8_t mode, const char* snap) {
                Quiet q;
                const double s = Seconds([&] {
                    const bool ok =
                        mode == 0 ? StartSnapshotCreate(acl, true, snap, "B:\\", q)
                                  : StartSnapshotApply(snap, "B:\\", mode, acl, nullptr, false, &q);
                    if (!ok || q.failed) throw std::runtime_error(std::string(what) + " failed");
                });
                phases.push_back({what, s, PeakKb(RUSAGE_SELF)});
            };
            run("create pass", 0, "S:\\tree.snp");
            WriteChanged(snaps + "/tree.snp", snaps + "/changed.snp");
            run("add, entries as in the snapshot", 2, "S:\\tree.snp");
            run("replace, items as in the snapshot", 1, "S:\\tree.snp");
            run("add, every entry changed", 2, "S:\\changed.snp");
            run("replace, every item changed", 1, "S:\\tree.snp");
        }
        const double setfattr =
            Seconds([&] { Shell("cd '" + folder + "' && setfattr --restore='" + dump + "'"); });
        const long setfattr_kb = PeakKb(RUSAGE_CHILDREN);

        for (const Phase& p : phases) Report(p.what, p.seconds, items, p.peak_kb);
        Report("getfattr -R -d -m user.ntsd", getfattr, items, getfattr_kb);
        Report("setfattr --restore", setfattr, items, setfattr_kb);
        std::printf("ratios of time, ours / the tool's: create/getfattr %.2f",
                    phases[0].seconds / getfattr);
        for (std::size_t i = 1; i < phases.size(); ++i)
            std::printf(", %s/setfattr %.2f", phases[i].what, phases[i].seconds / setfattr);
        std::printf("\n");
        CoUninitialize();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "snapshot_bench: %s\n", e.what());
        return 1;
    }
}
