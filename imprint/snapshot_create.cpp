// snapshot-create: records the permissions of a directory tree in a snapshot file from the
// console, the create pass that Gatehouse runs under its progress window.
//
//   snapshot-create SNAPSHOT STARTDIR [/R]
//
// /R descends the whole tree; without it the snapshot holds the start directory, its
// subdirectories (without their contents) and its files. The summary and every failed item are
// logged as Imprint logs them. Exit 0 when the pass ran to its end (failed items included), 1 when
// it failed, 2 for a wrong command line.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "ctrl_hold.h"
#include "engine/misc_utils.h"
#include "engine/snap_reporter.h"
#include "engine/snap_thread.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"
#include "win/com.h"

int main(int argc, char** argv) {
    const std::string name = argc > 0 ? ExtractFileName(argv[0]) : "snapshot-create";
    const bool recurse = argc == 4 && UpperCase(argv[3]) == "/R";
    if ((argc != 3 && !recurse) || !DirectoryExists(argv[2])) {
        std::fprintf(stderr, "Usage: %s SNAPSHOT STARTDIR [/R]  (STARTDIR must exist)\n",
                     name.c_str());
        return 2;
    }
    try {
        CoInitialize(nullptr);
        SetLogLevel(LOG_STATUS);
        TConsoleReporter reporter;
        bool passed = false;
        {
            TfrmCtrlHold form;
            passed = StartSnapshotCreate(*form.accPermsCtrl, recurse, argv[1], argv[2], reporter);
        }
        CoUninitialize();
        return passed ? 0 : 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return 1;
    }
}
