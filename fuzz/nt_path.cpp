// NT paths over the drive table and the shares. A path that resolves (the object exists, or only
// its last name is missing) lies at or below the folder of its drive or share, with every name
// folded out ("..", ".", empty names), exists when it is said to, and names the same object again
// through the NT form handed back.
#include "win/nt_path.h"

#include <climits>

#include "fuzz_machine.h"

namespace {

struct Tree {
    std::string data, sub;
    Tree() {
        fuzz::FuzzMachine& m = fuzz::Machine();
        data = m.T() + "/Data";
        sub = data + "/Sub";
        ::mkdir(data.c_str(), 0755);
        ::mkdir(sub.c_str(), 0755);
        ::mkdir((m.C() + "/Windows").c_str(), 0755);
        fuzz::WriteBytes(sub + "/f.txt", "f");
        fuzz::WriteBytes(data + "/Report.TXT", "r");
        fuzz::WriteBytes(data + "/report.txt", "r2");
        fuzz::WriteBytes(data + "/\xC3\xA9t\xC3\xA9.doc", "e");  // "été.doc"
        machine::Share share;
        share.computer = machine::LocalComputer().id;
        share.name = "Pub";
        share.path = "T:\\Data";
        if (machine::AddShare(share) != machine::Status::ok) fuzz::Fail("cannot add the share");
        // Relative paths start in T:\Data\Sub.
        if (::chdir(sub.c_str()) != 0) fuzz::Fail("cannot enter " + sub);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tree tree;
    fuzz::FuzzMachine& m = fuzz::Machine();
    const std::string path = fuzz::Text(data, size);
    const winplat::NtPathResolution r = winplat::ResolveNtPath(path);
    if (r.error != ERROR_SUCCESS && r.error != ERROR_FILE_NOT_FOUND) return 0;

    const bool unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                     (path[1] == '\\' || path[1] == '/');
    if (unc) {
        FUZZ_CHECK(r.root == tree.data, "a UNC path outside its share: " + r.root);
    } else {
        FUZZ_CHECK(r.root == m.C() || r.root == m.T(), "a root that is no drive: " + r.root);
    }
    FUZZ_CHECK(fuzz::Below(r.linux_path, r.root), r.linux_path + " leaves " + r.root);
    const std::string inside = r.linux_path.substr(r.root.size());
    FUZZ_CHECK(inside.find("//") == std::string::npos && inside.find("/./") == std::string::npos &&
                   inside.find("/../") == std::string::npos &&
                   (inside.size() < 3 || inside.substr(inside.size() - 3) != "/..") &&
                   (inside.size() < 2 || inside.substr(inside.size() - 2) != "/.") &&
                   (inside.empty() || inside.back() != '/'),
               "names not folded: " + r.linux_path);
    struct stat st;
    if (r.error == ERROR_SUCCESS) {
        FUZZ_CHECK(lstat(r.linux_path.c_str(), &st) == 0, r.linux_path + " does not exist");
    } else {
        FUZZ_CHECK(lstat(r.linux_path.c_str(), &st) != 0, r.linux_path + " exists");
    }
    FUZZ_CHECK(r.is_root == (r.linux_path == r.root), "is_root is wrong for " + r.linux_path);

    const winplat::NtPathResolution again = winplat::ResolveNtPath(r.nt_path);
    FUZZ_CHECK(again.error == r.error && again.linux_path == r.linux_path && again.root == r.root,
               "\"" + r.nt_path + "\" names something else than \"" + path + "\"");
    return 0;
}
