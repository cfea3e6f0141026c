// Programs of the build folder run as a user runs them: a child process with its own standard
// input, output and error, for the tools (regsvr, imprint, snapshot-create, gatehouse) that tests
// drive from outside.
//
// RunTool spawns argv[0] (a full path; Tool() gives one in the build's bin folder), writes
// `input` to its standard input and closes it, collects both output streams whole and waits for
// the exit. A program that cannot be started gives exit_code -1 and no output. Nothing is owned
// past the call.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ToolRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// The working directory is `cwd` when one is given (a Linux folder), else the test's own.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& input = "",
                const std::string& cwd = "");

inline std::string Tool(const std::string& name) {
    return std::string(BRACKWELL_BIN_DIR "/") + name;
}

// Registers the build's ACL.OCX in the current machine with the real regsvr, silently; a test
// asserts exit_code == 0 and shows out and err when it is not.
ToolRun RegisterAclControl();

}  // namespace testsupport
