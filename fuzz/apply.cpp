// The whole apply pass through the control, on a small tree whose objects carry descriptors (one
// has none and inherits), with names the pass must not confuse: "\xEF\xBF\xBD" (U+FFFD) beside
// names that are not UTF-8 at all in the snapshot, a sibling folder whose name begins like the
// start directory's, a file outside the start directory and one on another drive.
//
// An apply changes only objects that an item line names (resolved from the start directory as the
// platform resolves paths), of the kind the line gives, at or below the start directory; it
// creates and removes nothing and leaves the snapshot as it was.
//
// Input: byte 0 picks the mode (replace, add, delete); the rest is the snapshot file. The
// parameters $0 and $1 stand for VM\bob and VM\carol.
#include <set>

#include "engine/snap_thread.h"
#include "fuzz_machine.h"
#include "win/nt_path.h"

namespace {

class Quiet final : public TSnapReporter {
  public:
    bool Console() const override { return true; }
    void ShowCreateStart() override {}
    void ShowProcessStart(std::uint8_t, std::int32_t) override {}
    void UpdateProgress(const std::string&, std::int32_t, std::int32_t) override {}
    void ShowFailedItem(const std::string&) override {}
    void ShowInvalidFormat() override {}
    void ShowSummary(const std::string&, const std::string&) override {}
};

void MakeTree(const std::string& t, const std::string& c) {
    const auto everyone = *fuzz::SidOf("Everyone"), bob = *fuzz::SidOf("VM\\bob");
    const fuzz::Bytes dir_sd =
        fuzz::DaclDescriptor({{0, 3, 0x1F01FF, everyone}, {0, 3, 0x1200A9, bob}});
    const fuzz::Bytes file_sd =
        fuzz::DaclDescriptor({{0, 0, 0x1F01FF, everyone}, {0, 0, 0x120089, bob}});
    for (const char* d : {"/Base", "/Base/Sub",
                          "/Base/Sub/\xEF\xBF\xBD"
                          "d",
                          "/Base2"}) {
        ::mkdir((t + d).c_str(), 0755);
        fuzz::Store(t + d, dir_sd);
    }
    for (const char* f : {"/Base/f.txt", "/Base/\xEF\xBF\xBD",
                          "/Base/Sub/\xEF\xBF\xBD"
                          "x",
                          "/Base2/h.txt", "/out.txt"}) {
        fuzz::WriteBytes(t + f, "x");
        fuzz::Store(t + f, file_sd);
    }
    fuzz::WriteBytes(t + "/Base/Sub/g.txt", "inherits");
    fuzz::WriteBytes(c + "/c.txt", "x");
    fuzz::Store(c + "/c.txt", file_sd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    m.RegisterControl();
    if (size < 1) return 0;
    const auto mode = static_cast<std::uint8_t>(1 + data[0] % 3);
    const std::string snapshot = fuzz::Text(data + 1, size - 1);
    fuzz::EmptyFolder(m.T());
    fuzz::EmptyFolder(m.C());
    MakeTree(m.T(), m.C());
    fuzz::WriteBytes(m.T() + "/snap.snp", snapshot);
    const auto before_t = fuzz::Objects(m.T()), before_c = fuzz::Objects(m.C());

    // What the item lines name: path -> the kinds given to it.
    const std::string base = m.T() + "/Base";
    std::map<std::string, std::set<bool>> named;
    for (const std::string& line : fuzz::LinesOf(snapshot)) {
        const std::size_t bar = line.find('|');
        if (line.empty() || (line[0] != 'D' && line[0] != 'F') || bar == 0) continue;
        const std::string rest = bar == std::string::npos ? "" : line.substr(bar + 1);
        const winplat::NtPathResolution r = winplat::ResolveNtPath("T:\\Base" + rest);
        if (r.error == ERROR_SUCCESS && fuzz::Below(r.linux_path, base))
            named[r.linux_path].insert(line[0] == 'D');
    }

    TStringList params;
    params.Add("$0=VM\\bob");
    params.Add("$1=VM\\carol");
    TAccessList acl;
    Quiet quiet;
    StartSnapshotApply("T:\\snap.snp", "T:\\Base", mode, acl, &params, false, &quiet);

    FUZZ_CHECK(fuzz::Objects(m.C()) == before_c, "the pass changed drive C:");
    const auto after_t = fuzz::Objects(m.T());
    for (const auto& [path, was] : before_t) {
        const auto now = after_t.find(path);
        FUZZ_CHECK(now != after_t.end(), path + " is gone");
        FUZZ_CHECK(now->second.is_dir == was.is_dir, path + " changed its kind");
        if (now->second.stored == was.stored) continue;
        const auto kinds = named.find(path);
        FUZZ_CHECK(kinds != named.end(), path + " was changed, but no item line names it");
        FUZZ_CHECK(kinds->second.count(was.is_dir) > 0,
                   path + " was changed by an item line of the other kind");
    }
    FUZZ_CHECK(after_t.size() == before_t.size(), "the pass created objects");
    FUZZ_CHECK(fuzz::ReadBytes(m.T() + "/snap.snp") == snapshot, "the snapshot changed");
    return 0;
}
