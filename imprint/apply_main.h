// ApplyMain: Imprint's run. It reads the command line as switch pairs from left to right (/S
// snapshot or library/snapshot, /P parameter accounts, /D start directory, /M mode, /T log level,
// /O log file, /? help), reports the first error with the help text and waits for Enter, and
// otherwise applies the snapshot on the snapshot worker in console mode, waiting for it.
//
// Every value is lower-cased (A to Z) before use. A command-line error ends the reading and the
// run; nothing is applied. A run that names no snapshot, no start directory or no mode applies
// nothing either. RunApply returns the exit code: 0 after every normal end (command-line errors
// and failed items included), 1 when the pass itself failed or SIGINT, SIGTERM or SIGHUP stopped
// it (they act as Cancel: the item being changed is finished and the summary is logged). /O is
// refused when it names the snapshot or a library of any /S. An exception that escapes it (an
// unreadable library, a count that is no number) is the program's to report, with exit code 1.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/string_list.h"

namespace apply_main {

// The run state, empty when the program starts; the tests of this unit drive it through main().
extern std::string ProgName;
extern std::string SnapFile;
extern std::string LibFile;
extern std::string LibDesc;
extern std::string StartDir;
extern std::string ModeText;
extern char ComputerName[21];
extern std::uint8_t ApplyMode;
extern bool StopRun;
extern TStringList* ParamList;
extern std::int32_t FileEntries;
extern std::int32_t SnapParamCount;

int RunApply(int argc, char** argv);
void HandleSwitch(const std::string& Switch, std::string Value);
void ParseSnapshotArg(std::string Value);
void ParseParamArg(std::string Value);
void PrintError(const std::string& Msg, std::int32_t Level);
void ShowHelp(const std::string& Msg);
void WaitForEnter();

}  // namespace apply_main
