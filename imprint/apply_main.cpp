#include "apply_main.h"

#include <cstdio>
#include <memory>

#include "ctrl_hold.h"
#include "engine/misc_utils.h"
#include "engine/perms_convert.h"
#include "engine/snap_thread.h"
#include "engine/snapshot.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"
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
        case 'O':
            DeleteFile(Value);  // a file that cannot be deleted is simply appended to
            SetLogFile(Value);
            break;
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
    const bool passed =
        StartSnapshotApply(SnapFile, StartDir, ApplyMode, *form->accPermsCtrl, ParamList, true);
    return passed ? 0 : 1;
}

}  // namespace apply_main
