/*
 * Runs a child process with three pipes and gathers its output and exit status. The constructor
 * spawns it and feeds its input; ReadSome then moves output from both pipes into run_, driven by
 * WaitForOutput or Finish. A pid_ above zero means a child still to be reaped, and -1 in out_ or
 * err_ marks a stream that has ended. RunTool is the one-shot form, going straight from
 * construction to Finish.
 */
#include "support/tool_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace testsupport {

ToolRun RunTool(const std::vector<std::string>& argv, const std::string& input,
                const std::string& cwd) {
    RunningTool tool(argv, cwd, input);
    if (!tool.started()) return ToolRun{};
    return tool.Finish();
}

RunningTool::RunningTool(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child drops the original pipe ends after the dup2 calls. If it kept in[1], its own
    // standard input would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    // The folder changes before the program is executed, so a relative argv[0] would be looked up
    // from cwd.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up the child's ends: while it held out[1] or err[1], reading would
    // never reach end of file and Finish would hang.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (rc == 0) {
        pid_ = pid;
        // The input is small: written whole, then closed, so the program reads end of file
        // after it.
        if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
            ADD_FAILURE() << "stdin";
    }
    close(in[1]);
}

RunningTool::~RunningTool() {
    if (pid_ > 0) {
        // SIGKILL also ends a child that Stop has suspended; waitpid then removes the zombie.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_, err_})
        if (fd >= 0) close(fd);
}

// Waits for either stream and reads what is there; false once both are closed.
bool RunningTool::ReadSome() {
    // poll skips entries with a negative descriptor, so a stream already closed needs no special
    // case. Watching both streams at once keeps the child from blocking on a full pipe that nobody
    // reads.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (poll(fds, 2, -1) < 0) return errno == EINTR;
    int* ends[2] = {&out_, &err_};
    std::string* sinks[2] = {&run_.out, &run_.err};
    for (int i = 0; i < 2; ++i) {
        // A closed writer may report POLLHUP without POLLIN; the read then returns 0 and the
        // stream is closed below.
        if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        const ssize_t n = read(*ends[i], buffer, sizeof buffer);
        if (n > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
            close(*ends[i]);
            *ends[i] = -1;
        }
    }
    return true;
}

bool RunningTool::WaitForOutput(const std::string& text) {
    // Searches all output so far, so text that came in earlier is found without waiting.
    while (run_.out.find(text) == std::string::npos) {
        if (!ReadSome()) return false;
    }
    return true;
}

void RunningTool::Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

void RunningTool::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGSTOP);
    int status = 0;
    // WUNTRACED makes waitpid return when the child stops, not just when it exits.
    while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
}

ToolRun RunningTool::Finish() {
    // Drained before waiting, because a child blocked on a full pipe would never exit.
    while (ReadSome()) {
    }
    if (pid_ > 0) {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Marks the child as reaped, so that the destructor and Signal do not hit a process that
        // has since taken the same id.
        pid_ = -1;
        // An exit with 3 gives exit_code 3 and signal 0; a death by SIGKILL gives -1 and 9.
        run_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        term_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return run_;
}

ToolRun RegisterAclControl() { return RunTool({Tool("regsvr"), "/s", Tool("ACL.OCX")}); }

}  // namespace testsupport
