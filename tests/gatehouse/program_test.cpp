// The gatehouse program itself, started headless as a child process on a fresh machine and ended
// by its scripted Exit (GATEHOUSE_EXIT_AFTER_START).
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_machine.h"
#include "worker_fixture.h"

using workertest::RunTool;
using workertest::Tool;

namespace {
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("GATEHOUSE_EXIT_AFTER_START", "1", 1);
    }
    void TearDown() override { unsetenv("GATEHOUSE_EXIT_AFTER_START"); }
    TempMachine machine_;
};
}  // namespace

TEST_F(Program, StartsAndEndsCleanlyOnExitWithTheControlRegistered) {
    const workertest::ToolRun reg = testsupport::RegisterAclControl();
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    const workertest::ToolRun run = RunTool({Tool("gatehouse")});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

TEST_F(Program, WithoutTheControlRegisteredEndsWithOneMessageAndExitCode1) {
#ifndef GATEHOUSE_WITH_WARDEN
    GTEST_SKIP() << "built without the permission manager, nothing creates the control";
#else
    const workertest::ToolRun run = RunTool({Tool("gatehouse")});
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    // Headless, the box goes to the console: the title, then the reason.
    EXPECT_NE(run.err.find("Harrow: "), std::string::npos) << run.err;
    // One message only: the failed window's own handler shows nothing more.
    std::size_t boxes = 0;
    for (std::size_t at = run.err.find("Harrow: "); at != std::string::npos;
         at = run.err.find("Harrow: ", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 1u) << run.err;
#endif
}
