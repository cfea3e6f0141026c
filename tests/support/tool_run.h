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

// A program left running while the test acts on it (sends it a signal, stops it): started like
// RunTool, its standard input holding `input` and then closed; its output is collected as it
// comes. Destruction kills and reaps a child still running.
class RunningTool {
  public:
    explicit RunningTool(const std::vector<std::string>& argv, const std::string& cwd = "",
                         const std::string& input = "");
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool started() const { return pid_ > 0; }
    // Reads until standard output holds `text` (true), or the program closes it (false).
    bool WaitForOutput(const std::string& text);
    void Signal(int sig);
    // Stops the program (SIGSTOP) and returns once every thread of it has stopped.
    void Stop();
    // Reads everything to the end and reaps the program. exit_code is -1 after a signal, which
    // term_signal() then names.
    ToolRun Finish();
    int term_signal() const { return term_signal_; }

  private:
    bool ReadSome();

    int pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    ToolRun run_;
    int term_signal_ = 0;
};

// Registers the build's ACL.OCX in the current machine with the real regsvr, silently; a test
// asserts exit_code == 0 and shows out and err when it is not.
ToolRun RegisterAclControl();

}  // namespace testsupport
