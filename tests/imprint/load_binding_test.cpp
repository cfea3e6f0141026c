// The programs bind every import when they are loaded. A Roster without its domain functions
// stands in for the real one (found first through LD_LIBRARY_PATH): each program must refuse to
// start, with the loader's message naming the missing function, instead of starting and dying
// at its first use of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_machine.h"
#include "support/tool_run.h"

namespace {

using testsupport::RunTool;
using testsupport::Tool;

class LoadBinding : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("LD_LIBRARY_PATH");
        if (old) old_ = old;
        had_ = old != nullptr;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("GATEHOUSE_EXIT_AFTER_START", "1", 1);
    }
    void TearDown() override {
        if (had_)
            setenv("LD_LIBRARY_PATH", old_.c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        unsetenv("GATEHOUSE_EXIT_AFTER_START");
    }

    TempMachine machine_;
    std::string old_;
    bool had_ = false;
};

TEST_F(LoadBinding, AProgramWhoseLibraryLacksAFunctionDoesNotStart) {
    std::vector<std::vector<std::string>> programs = {
        {Tool("imprint"), "/?"},
        {Tool("snapshot-create")},
    };
#ifdef BRACKWELL_HAVE_GATEHOUSE
    programs.push_back({Tool("gatehouse")});
#endif
    for (const auto& argv : programs) {
        SCOPED_TRACE(argv[0]);
        unsetenv("LD_LIBRARY_PATH");
        const testsupport::ToolRun whole = RunTool(argv);
        ASSERT_NE(whole.exit_code, -1);
        EXPECT_EQ(whole.err.find("undefined symbol"), std::string::npos) << whole.err;

        setenv("LD_LIBRARY_PATH", BRACKWELL_MISSING_IMPORT_DIR, 1);
        const testsupport::ToolRun run = RunTool(argv);
        EXPECT_EQ(run.exit_code, 127) << run.out << run.err;
        EXPECT_EQ(run.out, "") << "nothing of the program ran";
        EXPECT_NE(run.err.find("undefined symbol: GetDomain"), std::string::npos) << run.err;
    }
}

}  // namespace
