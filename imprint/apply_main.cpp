#include "apply_main.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "ctrl_hold.h"
#include "engine/misc_utils.h"
#include "engine/perms_convert.h"
#include "engine/snap_thread.h"
#include "engine/snapshot.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"
#include "win/nt_path.h"
#include "win/sysinfo.h"

namespace apply_main {

std::string ProgName;
std::string SnapFile;
std::string LibFile;
std::string LibDesc;
std::string StartDir;
std::string ModeText;
char ComputerName[21];
std::uint8_t ApplyMode = 0;
bool StopRun = false;
TStringList* ParamList = nullptr;
std::int32_t FileEntries = 0;
std::int32_t SnapParamCount = 0;

namespace {

// The files that the /S values of the whole command line name (snapshots and libraries), known
// before the first switch acts, so that /O can refuse one of them wherever it stands.
std::vector<std::string> SnapshotFiles;

void NoteSnapshotFiles(int argc, char** argv) {
    SnapshotFiles.clear();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string sw = argv[i];
        if (sw.size() < 2 || sw[0] != '/' || (sw[1] != 's' && sw[1] != 'S')) continue;
        std::string value = LowerCase(argv[i + 1]);
        std::string library;
        if (value.find('/') != std::string::npos) {
            GetToken("/", value, library);
            SnapshotFiles.push_back(library);
        }
        SnapshotFiles.push_back(ExtractFilePath(library) + value);
    }
}

// The same file: the same device and inode, or, for a file not there yet, the same place.
bool SameFile(const std::string& a, const std::string& b) {
    const winplat::NtPathResolution ra = winplat::ResolveNtPath(a);
    const winplat::NtPathResolution rb = winplat::ResolveNtPath(b);
    if (ra.linux_path.empty() || rb.linux_path.empty()) return false;
    struct stat sa {};
    struct stat sb {};
    if (stat(ra.linux_path.c_str(), &sa) == 0 && stat(rb.linux_path.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ra.linux_path == rb.linux_path;
}

// SIGINT, SIGTERM and SIGHUP while the pass runs act as Cancel: the item being changed is
// finished, the summary is logged, and the run ends with exit code 1. The signals are blocked in
// every thread from here on (the worker starts later and inherits the mask) and taken by one
// watcher thread, so nothing runs in a signal handler.
class InterruptWatch {
  public:
    InterruptWatch() {
        sigemptyset(&signals_);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, sig);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        watcher_ = std::thread([this] {
            for (;;) {
                int sig = 0;
                if (sigwait(&signals_, &sig) != 0) continue;
                if (stopping_.load()) return;
                interrupted_.store(true);
                CancelSnapshotPass();
            }
        });
    }
    // The signals stay blocked: one that arrives after the pass has nothing left to stop.
    ~InterruptWatch() {
        stopping_.store(true);
        pthread_kill(watcher_.native_handle(), SIGHUP);
        watcher_.join();
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool Interrupted() const { return interrupted_.load(); }

  private:
    sigset_t signals_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> interrupted_{false};
    std::thread watcher_;
};

constexpr const char* kHelpLines[] = {
    "Switch: /S <Snapshot|Library/Snapshot>. Snapshot file to be applied.",
    "Switch: /P <\"P1\",\"P2\"...\"Pn\">. Values to be passed to a parameterised snapshot.",
    "Switch: /D <Start Directory>. Start point for the snapshot application.",
    "Switch: /M <Replace|Add|Delete>. How the snapshot is applied.",
    "Switch: /T <All|Errors|None>. The types of messages that will be printed.",
    "Switch: /O <Filename>. All output will be redirected to this file.",
};

}  // namespace

void WaitForEnter() {
    // Always the console, also when /O sends the log to a file.
    std::fputs("\n\rHit <Enter> to Continue.", stdout);
    std::fflush(stdout);
    // End of input (a closed or empty standard input) counts as Enter.
    int c;
    do {
        c = std::getchar();
    } while (c != '\n' && c != EOF);
}

void PrintError(const std::string& Msg, std::int32_t Level) {
    Log(Level, ProgName + ": " + Msg + "\n\r");
    StopRun = true;
}

void ShowHelp(const std::string& Msg) {
    if (!Msg.empty()) PrintError(Msg, LOG_ERRORS);
    StopRun = true;
    for (const char* line : kHelpLines) Log(LOG_NONE, line);
    WaitForEnter();
}

void ParseSnapshotArg(std::string Value) {
    // Each /S starts afresh: a library named by an earlier /S has nothing to do with this one.
    LibFile.clear();
    LibDesc.clear();
    if (Value.find('/') != std::string::npos) {
        GetToken("/", Value, LibFile);
        TStringList entries;
        if (!ReadLibraryFile(LibFile, LibDesc, entries)) {
            ShowHelp("Invalid Snapshot Library.");
        } else if (IndexOfLibraryEntry(entries, Value) < 0) {
            ShowHelp("Snapshot not found in library.");
        }
    }
    if (StopRun) return;
    SnapFile = ExtractFilePath(LibFile) + Value;
    if (!FileExists(SnapFile) || !GetSnapshotInfo(SnapFile, FileEntries, SnapParamCount)) {
        ShowHelp("Snapshot file could not be found or was wrong format.");
    }
}

void ParseParamArg(std::string Value) {
    ParamList->Clear();
    int n = 0;
    while (!Value.empty()) {
        const std::string name = "$" + IntToStr(n);
        std::string account;
        GetToken(",", Value, account);  // nothing trimmed: a blank belongs to the next account
        std::string err;
        if (!VerifyAccount(account, ComputerName, err)) {
            ShowHelp(err + " - " + account);
            return;
        }
        ParamList->SetValues(name, account);
        ++n;
    }
    if (ParamList->Count() != SnapParamCount) ShowHelp("Incorrect number of parameters.");
}

void HandleSwitch(const std::string& Switch, std::string Value) {
    if (Switch.empty() || Switch[0] != '/') {
        ShowHelp("Unknown switch.");
        return;
    }
    Value = LowerCase(Value);
    const char letter = Switch.size() > 1 ? UpperCase(Switch.substr(1, 1))[0] : '\0';
    switch (letter) {
        case '?':
            ShowHelp("Apply Snaphot Help");
            break;
        case 'D':
            if (DirectoryExists(Value)) {
                StartDir = Value;
            } else {
                ShowHelp("Directory could not be found.");
            }
            break;
        case 'M':
            if (Value == "replace") {
                ApplyMode = 1;
            } else if (Value == "add") {
                ApplyMode = 2;
            } else if (Value == "delete") {
                ApplyMode = 3;
            } else {
                ShowHelp("Invalid Mode.");
                break;
            }
            ModeText = Value;
            break;
        case 'O': {
            // The log would delete the snapshot or library about to be read, then be read in its
            // place.
            bool named = false;
            for (const std::string& file : SnapshotFiles) named = named || SameFile(Value, file);
            if (named) {
                ShowHelp("The /O file must not be the snapshot or library.");
                break;
            }
            DeleteFile(Value);  // a file that cannot be deleted is simply appended to
            SetLogFile(Value);
            break;
        }
        case 'P':
            if (!SnapFile.empty()) {
                ParseParamArg(Value);
            } else {
                ShowHelp("The /P switch must follow the /S switch.");
            }
            break;
        case 'S':
            ParseSnapshotArg(Value);
            break;
        case 'T':
            if (Value == "all") {
                SetLogLevel(LOG_ALL);
            } else if (Value == "status") {
                SetLogLevel(LOG_STATUS);
            } else if (Value == "errors") {
                SetLogLevel(LOG_ERRORS);
            } else if (Value == "none") {
                SetLogLevel(LOG_NONE);
            } else {
                ShowHelp("Invalid Logging Level.");
            }
            break;
        default:
            ShowHelp("Unknown switch.");
            break;
    }
}

int RunApply(int argc, char** argv) {
    DWORD size = 20;
    if (!GetComputerNameA(ComputerName, &size)) ComputerName[0] = '\0';
    if (argc <= 1) {
        ShowHelp("Apply Snaphot Help");
        return 0;
    }
    ProgName = ExtractFileName(argv[0]);
    LibFile.clear();
    StopRun = false;
    SetLogLevel(LOG_ALL);
    SetLogFile("");
    auto params = std::make_unique<TStringList>();
    ParamList = params.get();
    struct Forget {
        ~Forget() { ParamList = nullptr; }
    } forget;

    NoteSnapshotFiles(argc, argv);
    for (int i = 1; i < argc && !StopRun; i += 2) {
        HandleSwitch(argv[i], i + 1 < argc ? argv[i + 1] : "");
    }
    if (!StopRun && ParamList->Count() != SnapParamCount) {
        ShowHelp("Incorrect number of parameters.");
    }
    // Without a snapshot, a start directory or a mode there is nothing sound to apply: item paths
    // would start at the root of the current drive, and mode 0 would rewrite the snapshot.
    if (!StopRun && SnapFile.empty())
        ShowHelp("Snapshot file could not be found or was wrong format.");
    if (!StopRun && StartDir.empty()) ShowHelp("Directory could not be found.");
    if (!StopRun && ApplyMode == 0) ShowHelp("Invalid Mode.");
    if (StopRun) return 0;

    if (!LibFile.empty()) {
        Log(LOG_STATUS, "Using library " + ExtractFileName(LibFile) + ".\n\rDescription - " +
                            LibDesc + ".\n\r");
    }
    Log(LOG_STATUS, "Snapshot    : " + ExtractFileName(SnapFile) +
                        "\n\rFile Entries: " + IntToStr(FileEntries) +
                        "\n\rDirectory   : " + StartDir + "\n\rApply Mode  : " + ModeText + "\n\r");
    auto form = std::make_unique<TfrmCtrlHold>();
    frmCtrlHold = form.get();
    struct Release {
        ~Release() { frmCtrlHold = nullptr; }
    } release;
    InterruptWatch watch;
    const bool passed =
        StartSnapshotApply(SnapFile, StartDir, ApplyMode, *form->accPermsCtrl, ParamList, true);
    return passed && !watch.Interrupted() ? 0 : 1;
}

}  // namespace apply_main
