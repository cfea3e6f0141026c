// Imprint's command line. Whatever the switches, Imprint starts the apply pass only with a
// snapshot that exists and reads as one, a start directory that exists, a mode of 1 to 3, and a
// parameter list of exactly the header's length whose values $0, $1, ... are accounts of this
// machine; the pass itself is not run here (StartSnapshotApply below takes its place and checks
// what it is handed).
//
// Input: the arguments, one per line. The drive T: holds the README's snapshots, a library of
// two of them and the folder Projects.
#include "apply_main.h"
#include "engine/snap_thread.h"
#include "engine/snapshot.h"
#include "fuzz_machine.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"

namespace {

bool IsMachineAccount(const std::string& value) {
    const std::size_t slash = value.find('\\');
    if (slash == std::string::npos || !AnsiSameText(value.substr(0, slash), "VM") ||
        slash + 1 == value.size())
        return false;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    return LookupAccountNameA(nullptr, value.c_str(), sid, &sid_size, domain, &domain_size, &use) &&
           (use == SidTypeUser || use == SidTypeGroup || use == SidTypeAlias);
}

void MakeFiles(const std::string& t) {
    fuzz::EmptyFolder(t);
    ::mkdir((t + "/Projects").c_str(), 0755);
    fuzz::WriteBytes(t + "/Projects/plan.doc", "draft\n");
    fuzz::WriteBytes(t + "/grant.snp", "I|1|$0=Editor\r\nF|\\plan.doc\r\nA|$0|-RW-----\r\nE|\r\n");
    fuzz::WriteBytes(
        t + "/two.snp",
        "I|1|$0=Editor|$1=Reader\r\nF|\\plan.doc\r\nA|$0|-RW-----\r\nA|$1|-R------\r\nE|\r\n");
    fuzz::WriteBytes(t + "/before.snp",
                     "I|3\r\nD|\r\nA|Everyone|-------A|-------A\r\nE|\r\nD|\\Projects\r\n"
                     "A|Everyone|-------A|-------A\r\nE|\r\nF|\\Projects\\plan.doc\r\n"
                     "A|Everyone|-------A\r\nE|\r\n");
    fuzz::WriteBytes(t + "/empty.snp", "I|5|\r\n");
    fuzz::WriteBytes(t + "/notes.txt", "no snapshot\r\n");
    fuzz::WriteBytes(
        t + "/demo.slb",
        "I|2|Demo snapshots\r\nF|grant.snp|Gives an editor\r\nF|before.snp|As it was\r\n");
}

}  // namespace

bool StartSnapshotApply(const std::string& SnapPath, const std::string& BasePath, std::uint8_t Mode,
                        TAccessList&, const TStringList* Params, bool Console, TSnapReporter*) {
    FUZZ_CHECK(Console, "Imprint applies in console mode");
    FUZZ_CHECK(FileExists(SnapPath), "no snapshot file " + SnapPath);
    std::int32_t entries = 0, count = -1;
    FUZZ_CHECK(GetSnapshotInfo(SnapPath, entries, count), SnapPath + " is no snapshot");
    FUZZ_CHECK(DirectoryExists(BasePath), "no start directory " + BasePath);
    FUZZ_CHECK(Mode >= 1 && Mode <= 3, "mode " + std::to_string(Mode));
    FUZZ_CHECK(Params != nullptr && Params->Count() == count,
               "the header declares " + std::to_string(count) + " parameters");
    for (std::int32_t k = 0; k < count; ++k) {
        const int i = Params->IndexOfName("$" + std::to_string(k));
        FUZZ_CHECK(i >= 0, "no value for $" + std::to_string(k));
        FUZZ_CHECK(IsMachineAccount(Params->ValueFromIndex(i)),
                   "$" + std::to_string(k) + " is no account: " + Params->ValueFromIndex(i));
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    m.RegisterControl();
    MakeFiles(m.T());
    std::vector<std::string> args = {"imprint"};
    const std::string text = fuzz::Text(data, size);
    if (!text.empty()) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t nl = text.find('\n', at);
            args.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    }
    for (const std::string& a : args) {
        if (a.find('\0') != std::string::npos) return 0;  // no such argument exists
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A new process starts with nothing given.
    apply_main::SnapFile.clear();
    apply_main::StartDir.clear();
    apply_main::ModeText.clear();
    apply_main::ApplyMode = 0;
    apply_main::FileEntries = 0;
    apply_main::SnapParamCount = 0;
    try {
        apply_main::RunApply(static_cast<int>(args.size()), argv.data());
    } catch (const Exception&) {
        // An unreadable library or a count that is no number: the program reports it and ends.
    }
    return 0;
}
