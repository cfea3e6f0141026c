// The create pass and the apply pass (add and replace) of the snapshot worker on a generated tree,
// through the registered control, each beside its floor on the same tree in the same run: the
// dump (getfattr -R -d) and restore (setfattr --restore) of the stored descriptors, and for the
// passes that change items the replay of exactly the writes the pass made (snapshot_replay).
// Medians of five rounds, on the working disk and on a journaled ext4 image mounted through a
// loop device (skipped with a message where nothing can be mounted).
//
//   snapshot_bench [files] [files-per-directory] [accounts-per-item]
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "machine/drives.h"
#include "module_registration.h"
#include "recording.h"
#include "support/temp_machine.h"
#include "syscall_tap.h"
#include "tree_generator.h"
#include "win/com.h"

namespace {

constexpr int kRounds = 5;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Shell(const std::string& command) {
    if (Run(command) != 0) throw std::runtime_error("failed: " + command);
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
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

// The process's peak resident memory (VmHWM), which ResetPeak sets back to what is resident now,
// so that what the set-up held does not count as the passes'.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// What the set-up freed goes back to the system first (the C library keeps freed heap).
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Row {
    const char* pass;
    const char* tool;
    std::vector<double> ours, theirs, replay;
    double goal;     // the ratio allowed
    bool by_replay;  // the goal is against the replay, else against the tool
    tap::Counts counts;
    std::uint64_t replayed = 0;  // writes in the recording
};

// One disk: the tree, five rounds of every pass beside its floors, the table.
int MeasureOn(const std::string& label, const std::string& folder_or_empty,
              const benchtree::TreeShape& shape, const std::string& self_dir) {
    TempMachine machine;
    std::string folder = folder_or_empty;
    if (folder.empty()) {
        folder = machine.MapDrive('B');
    } else {
        machine::MapDrive('B', folder);
    }
    const std::string snaps = machine.MapDrive('S');
    std::size_t files = 0, directories = 0;
    {
        // Only the counts are kept: the generator's lists of paths are no memory of the passes.
        const benchtree::GeneratedTree tree = benchtree::GenerateTree('B', folder, shape);
        files = tree.files.size();
        directories = tree.directories.size();
    }
    const int items = 1 + static_cast<int>(files + directories);
    std::printf("\n%s: %zu files, %zu directories, %d accounts each, %d items with the root\n",
                label.c_str(), files, directories, shape.accounts_per_item, items);

    benchtree::RegisterModule(ACL_MODULE);
    CoInitialize(nullptr);
    SetLogLevel(LOG_NONE);

    const std::string in_tree = "cd " + Quote(folder) + " && ";
    const std::string original = machine.root() + "/original.dump";  // the tree as generated
    const std::string changed = machine.root() + "/changed.dump";    // after add, every change
    const std::string add_writes = machine.root() + "/add.writes";
    const std::string replace_writes = machine.root() + "/replace.writes";
    const std::string replay = self_dir + "/snapshot_replay ";
    auto dump = [&](const std::string& to) {
        Shell(in_tree + "getfattr -R -d -m user.ntsd -e hex . > " + Quote(to));
    };
    auto restore = [&](const std::string& from) {
        Shell(in_tree + "setfattr --restore=" + Quote(from));
    };

    Row create{"create", "getfattr -R -d -m user.ntsd", {}, {}, {}, 1.5, false, {}};
    Row add_same{"add, nothing to change", "setfattr --restore", {}, {}, {}, 1.5, false, {}};
    Row replace_same{
        "replace, nothing to change", "setfattr --restore", {}, {}, {}, 1.5, false, {}};
    Row add_all{"add, every entry changed", "setfattr --restore", {}, {}, {}, 1.2, true, {}};
    Row replace_all{"replace, every item changed", "setfattr --restore", {}, {}, {}, 1.2, true, {}};

    long pass_peak_kb = 0;
    {
        TAccessList acl;
        auto run = [&](const char* what, std::uint8_t mode, const char* snap) {
            Quiet q;
            const bool ok = mode == 0
                                ? StartSnapshotCreate(acl, true, snap, "B:\\", q)
                                : StartSnapshotApply(snap, "B:\\", mode, acl, nullptr, false, &q);
            if (!ok || q.failed) throw std::runtime_error(std::string(what) + " failed");
        };
        auto pass = [&](Row& row, std::uint8_t mode, const char* snap, const std::string& record) {
            tap::Open(record);
            const double s = Seconds([&] { run(row.pass, mode, snap); });
            row.counts = tap::Close();
            row.ours.push_back(s);
            pass_peak_kb = std::max(pass_peak_kb, PeakKb());
        };
        // The generator lays ACEs out in its own way; one change and back leaves every item as
        // the control writes it, the state each round starts from and returns to. The peak of
        // the process's memory is counted from here on.
        ResetPeak();
        run("the first create", 0, "S:\\tree.snp");
        WriteChanged(snaps + "/tree.snp", snaps + "/changed.snp");
        run("the first add", 2, "S:\\changed.snp");
        run("the first replace", 1, "S:\\tree.snp");
        auto timed = [](std::vector<double>& into, const std::function<void()>& run) {
            into.push_back(Seconds(run));
        };
        for (int round = 0; round < kRounds; ++round) {
            // The tree as generated.
            pass(create, 0, "S:\\tree.snp", {});
            timed(create.theirs, [&] { dump(original); });
            pass(add_same, 2, "S:\\tree.snp", {});
            pass(replace_same, 1, "S:\\tree.snp", {});
            timed(add_same.theirs, [&] { restore(original); });
            replace_same.theirs.push_back(add_same.theirs.back());

            // Every entry changed and back, each way by the pass, by its replay and by setfattr,
            // from the same state to the same state.
            pass(add_all, 2, "S:\\changed.snp", add_writes);
            if (round == 0) dump(changed);
            timed(replace_all.theirs, [&] { restore(original); });
            timed(add_all.replay, [&] { Shell(replay + Quote(add_writes)); });
            if (round == 0 && Run("cmp -s " + Quote(original) + " " + Quote(changed)) == 0)
                throw std::runtime_error("the changed snapshot changed nothing");
            pass(replace_all, 1, "S:\\tree.snp", replace_writes);
            timed(add_all.theirs, [&] { restore(changed); });
            timed(replace_all.replay, [&] { Shell(replay + Quote(replace_writes)); });
            if (round == 0) {
                // The replays land exactly where the passes did (compared in a child process, so
                // that the dumps take no memory of the passes' process).
                const std::string check = machine.root() + "/check.dump";
                dump(check);
                if (Run("cmp -s " + Quote(check) + " " + Quote(original)) != 0)
                    throw std::runtime_error("the replay of replace did not end at the snapshot");
            }
        }
        auto writes_in = [](const std::string& path) {
            std::uint64_t n = 0;
            std::FILE* in = std::fopen(path.c_str(), "rb");
            std::string p;
            std::vector<unsigned char> v;
            if (in == nullptr) return n;
            while (recording::Read(in, p, v)) ++n;
            std::fclose(in);
            return n;
        };
        add_all.replayed = writes_in(add_writes);
        replace_all.replayed = writes_in(replace_writes);
    }

    std::printf("medians of %d rounds, seconds; each pass beside its floors in the same round\n",
                kRounds);
    std::printf("%-28s %9s  %-28s %8s %6s  %8s %6s  %-6s %s\n", "pass", "Brackwell", "tool", "s",
                "ratio", "replay", "ratio", "goal", "");
    bool all_met = true;
    for (const Row* row : {&create, &add_same, &replace_same, &add_all, &replace_all}) {
        const double ours = Median(row->ours);
        const double theirs = Median(row->theirs);
        std::printf("%-28s %9.3f  %-28s %8.3f %5.2fx", row->pass, ours, row->tool, theirs,
                    ours / theirs);
        double ratio = ours / theirs;
        if (!row->replay.empty()) {
            const double replayed = Median(row->replay);
            ratio = ours / replayed;
            std::printf("  %8.3f %5.2fx", replayed, ratio);
        } else {
            std::printf("  %8s %6s", "", "");
        }
        const bool met = ratio <= row->goal;
        all_met = all_met && met;
        std::printf(
            "  %4.1fx  %s\n", row->goal,
            met ? "met" : ("not met by " + std::to_string(ratio / row->goal) + "x").c_str());
    }
    std::printf("peak memory of the passes: %ld KiB\n", pass_peak_kb);
    // The profile: what each pass spends inside the file-system calls, beside its whole time;
    // the rest is the pass's own work.
    std::printf("calls per pass in the last round (count / seconds inside them):\n  %-28s", "");
    for (int c = 0; c < tap::kCalls; ++c)
        std::printf(" %16s", tap::Name(static_cast<tap::Call>(c)));
    std::printf(" %9s %9s\n", "rest s", "replayed");
    for (const Row* row : {&create, &add_same, &replace_same, &add_all, &replace_all}) {
        std::printf("  %-28s", row->pass);
        double inside = 0;
        for (int c = 0; c < tap::kCalls; ++c) {
            std::printf(" %7llu /%7.3f", static_cast<unsigned long long>(row->counts.calls[c]),
                        row->counts.seconds[c]);
            inside += row->counts.seconds[c];
        }
        std::printf(" %9.3f", row->ours.back() - inside);
        if (row->by_replay) std::printf(" %9llu", static_cast<unsigned long long>(row->replayed));
        std::printf("\n");
    }
    std::printf("%s: %s\n", label.c_str(), all_met ? "every goal met" : "goals not all met");
    CoUninitialize();
    return 0;
}

std::string SelfDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::runtime_error("cannot find the benchmark's own folder");
    std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.find_last_of('/'));
}

// A journaled ext4 file system in an image file, mounted through a loop device for the time of
// the measure; its folder, or "" with `why` set when that cannot be had here.
class JournaledImage {
  public:
    JournaledImage(std::size_t items, std::string& why) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ntsd-ext4-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            why = "no temporary folder";
            return;
        }
        dir_ = pattern;
        const std::string image = dir_ + "/volume.img";
        const std::string mount = dir_ + "/mnt";
        // A descriptor block per item, inodes and the journal, with room to spare.
        const std::size_t mib = 128 + items * 16 / 1024;
        if (mkdir(mount.c_str(), 0755) != 0 ||
            Run("truncate -s " + std::to_string(mib) + "M " + Quote(image)) != 0 ||
            Run("mkfs.ext4 -q -F -O has_journal " + Quote(image) + " >/dev/null 2>&1") != 0) {
            why = "the image could not be made (mkfs.ext4)";
            return;
        }
        if (Run("mount -o loop " + Quote(image) + " " + Quote(mount) + " 2>/dev/null") != 0) {
            why = "the image could not be mounted (mount -o loop needs root and a loop device)";
            return;
        }
        mounted_ = mount;
        folder_ = mount + "/tree";
        mkdir(folder_.c_str(), 0755);
    }
    ~JournaledImage() {
        if (!mounted_.empty()) Run("umount " + Quote(mounted_));
        if (!dir_.empty()) Run("rm -rf " + Quote(dir_));
    }
    const std::string& folder() const { return folder_; }

  private:
    std::string dir_;
    std::string mounted_;
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // "--on LABEL FOLDER" measures one disk (FOLDER "" for the working disk) in a process of its
    // own, so that each disk starts from a fresh machine and its own peak memory.
    std::string on_label, on_folder;
    bool child = false;
    if (args.size() >= 3 && args[0] == "--on") {
        child = true;
        on_label = args[1];
        on_folder = args[2];
        args.erase(args.begin(), args.begin() + 3);
    }
    benchtree::TreeShape shape;
    shape.files = args.size() > 0 ? std::atoi(args[0].c_str()) : 20000;
    shape.files_per_dir = args.size() > 1 ? std::atoi(args[1].c_str()) : 10;
    shape.accounts_per_item = args.size() > 2 ? std::atoi(args[2].c_str()) : 4;
    shape.account_pool = 50;
    try {
        const std::string self_dir = SelfDir();
        if (child) return MeasureOn(on_label, on_folder, shape, self_dir);

        std::string shape_args;
        for (const std::string& a : args) shape_args.append(" ").append(Quote(a));
        std::fflush(stdout);
        const std::string self = Quote(self_dir + "/snapshot_bench");
        int failed = Run(self + " --on 'working disk' ''" + shape_args) != 0;
        std::string why;
        const std::size_t items =
            static_cast<std::size_t>(shape.files) + shape.files / std::max(1, shape.files_per_dir);
        JournaledImage image(items, why);
        if (image.folder().empty()) {
            std::printf("\njournaled ext4 image: skipped, %s\n", why.c_str());
        } else {
            std::fflush(stdout);
            failed |= Run(self + " --on 'journaled ext4 image (loop mount)' " +
                          Quote(image.folder()) + shape_args) != 0;
        }
        return failed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "snapshot_bench: %s\n", e.what());
        return 1;
    }
}
