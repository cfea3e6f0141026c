// Imprint as a user runs it: the real program in a child process on a fresh machine (ACL.OCX
// registered, drive T:, real accounts), its exact output bytes, exit code and the descriptors it
// leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "rtl/sysutils.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

const std::string kHelp =
    "Switch: /S <Snapshot|Library/Snapshot>. Snapshot file to be applied.\r\n"
    "Switch: /P <\"P1\",\"P2\"...\"Pn\">. Values to be passed to a parameterised snapshot.\r\n"
    "Switch: /D <Start Directory>. Start point for the snapshot application.\r\n"
    "Switch: /M <Replace|Add|Delete>. How the snapshot is applied.\r\n"
    "Switch: /T <All|Errors|None>. The types of messages that will be printed.\r\n"
    "Switch: /O <Filename>. All output will be redirected to this file.\r\n";
const std::string kPrompt = "\n\rHit <Enter> to Continue.";

std::string Error(const std::string& message) { return "imprint: " + message + "\n\r\r\n"; }
std::string Refused(const std::string& message) { return Error(message) + kHelp + kPrompt; }

class Imprint : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        pc_lower_ = LowerCase(pc_);
        MakeDir("Snaps");
        MakeDir("Data");
        MakeFile("Data/f.txt", "x");
        ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, kEveryone}}), 0u);
        Put("Snaps/plain.snp", {"I|1", "F|\\f.txt", "A|" + Account("alice") + "|-R------", "E|"});
        Put("Snaps/param2.snp",
            {"I|1|$0=Owner|$1=Reader", "F|\\f.txt", "A|$0|-------A", "A|$1|-R------", "E|"});
        Put("Snaps/gone.snp", {"I|2", "F|\\gone.txt", "A|Everyone|-------A", "E|", "F|\\f.txt",
                               "A|" + Account("bob") + "|-R------", "E|"});
        Put("Snaps/lib.slb", {"I|1|Team rights", "F|plain.snp|The plain one"});
        Put("Snaps/bad.slb", {"I|1|Broken", "Q|plain.snp|not an entry"});
        Put("Snaps/nonumber.snp", {"I|many", "E|"});
    }
    void Put(const std::string& relative, const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        MakeFile(relative, text);
    }
    ToolRun Run(std::vector<std::string> args, const std::string& input = "") const {
        args.insert(args.begin(), Tool("imprint"));
        return RunTool(args, input);
    }
    // The information block of a run, as written at the status level.
    static std::string Info(const std::string& snap, int entries, const std::string& dir,
                            const std::string& mode) {
        return "Snapshot    : " + snap + "\n\rFile Entries: " + std::to_string(entries) +
               "\n\rDirectory   : " + dir + "\n\rApply Mode  : " + mode + "\n\r\r\n";
    }

    std::string pc_lower_;
};

const std::string kPlain = "t:\\snaps\\plain.snp";
const std::string kData = "t:\\data";

TEST_F(Imprint, CommandLinesAndTheirOutput) {
    const std::string param2 = "t:\\snaps\\param2.snp";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        // No arguments: the help text only, since nothing is logged before the switches are read.
        {{}, kHelp + kPrompt},
        {{"/?"}, Refused("Apply Snaphot Help")},
        {{"-s", kPlain}, Refused("Unknown switch.")},
        {{"/X", "1"}, Refused("Unknown switch.")},
        {{"/"}, Refused("Unknown switch.")},
        {{"/D"}, Refused("Directory could not be found.")},
        {{"/M"}, Refused("Invalid Mode.")},
        {{"/T"}, Refused("Invalid Logging Level.")},
        // /O without a file name keeps the log on standard output.
        {{"/O"}, Refused("Snapshot file could not be found or was wrong format.")},
        // /? takes the next argument as its value, so /S is never read.
        {{"/?", "/S"}, Refused("Apply Snaphot Help")},
        // Only the letter after the "/" counts, in either case.
        {{"/s", "t:\\snaps\\missing.snp"},
         Refused("Snapshot file could not be found or was wrong format.")},
        {{"/Sx", "t:\\snaps\\missing.snp"},
         Refused("Snapshot file could not be found or was wrong format.")},
        {{"/D", "t:\\nowhere"}, Refused("Directory could not be found.")},
        {{"/M", "adding"}, Refused("Invalid Mode.")},
        {{"/M", "add "}, Refused("Invalid Mode.")},
        {{"/T", "loud"}, Refused("Invalid Logging Level.")},
        {{"/P", Account("alice")}, Refused("The /P switch must follow the /S switch.")},
        {{"/S", "t:\\snaps\\bad.slb/plain.snp"}, Refused("Invalid Snapshot Library.")},
        {{"/S", "t:\\snaps\\lib.slb/other.snp"}, Refused("Snapshot not found in library.")},
        {{"/S", "t:\\snaps\\missing.snp"},
         Refused("Snapshot file could not be found or was wrong format.")},
        {{"/S"}, Refused("Snapshot file could not be found or was wrong format.")},
        {{"/S", param2, "/P", Account("alice")}, Refused("Incorrect number of parameters.")},
        {{"/S", param2, "/D", kData, "/M", "add"}, Refused("Incorrect number of parameters.")},
        // A second /P replaces the list of the first.
        {{"/S", param2, "/P", Account("alice") + "," + Account("bob"), "/P", Account("alice")},
         Refused("Incorrect number of parameters.")},
        {{"/S", param2, "/P", Account("alice") + ",alice"},
         Refused("No domain supplied or could not contact PDC. - alice")},
        {{"/S", param2, "/P", Account("alice") + "," + pc_ + "\\nobody"},
         Refused("Account could not be verified - " + pc_lower_ + "\\nobody")},
        // A blank after the comma belongs to the next account, and " PC" is no domain.
        {{"/S", param2, "/P", Account("alice") + ", " + Account("bob")},
         Refused("No domain supplied or could not contact PDC. -  " + pc_lower_ + "\\bob")},
        // Nothing is applied without a snapshot, a start directory or a mode.
        {{"/S", kPlain, "/D", kData}, Refused("Invalid Mode.")},
        {{"/S", kPlain, "/M", "add"}, Refused("Directory could not be found.")},
        {{"/D", kData, "/M", "add"},
         Refused("Snapshot file could not be found or was wrong format.")},
        // Only the first error is reported; none suppresses the error line, not the help.
        {{"/M", "x", "/T", "y"}, Refused("Invalid Mode.")},
        {{"/T", "none", "/M", "x"}, kHelp + kPrompt},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE("imprint " + line);
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    // None of these touched the file.
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, kFullControl, kEveryone}}));
}

TEST_F(Imprint, RunsAtEachLogLevel) {
    const std::string bob = "t:\\data\\gone.txt";
    const std::string tail =
        "Applied snapshot t:\\snaps\\gone.snp\r\n"
        "1 files successfully processed out of 2.\r\n";
    struct Case {
        std::vector<std::string> level;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{},
         Info("gone.snp", 2, kData, "add") + "File 1 of 2 - t:\\data\\gone.txt\r\n" +
             "Error :t:\\data\\gone.txt\r\n" + "File 2 of 2 - t:\\data\\f.txt\r\n" + tail},
        {{"/T", "all"},
         Info("gone.snp", 2, kData, "add") + "File 1 of 2 - t:\\data\\gone.txt\r\n" +
             "Error :t:\\data\\gone.txt\r\n" + "File 2 of 2 - t:\\data\\f.txt\r\n" + tail},
        {{"/T", "status"},
         Info("gone.snp", 2, kData, "add") + "Error :t:\\data\\gone.txt\r\n" + tail},
        {{"/T", "errors"}, "Error :t:\\data\\gone.txt\r\n"},
        {{"/T", "none"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level.empty() ? "default" : c.level[1]);
        ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, kEveryone}}), 0u);
        std::vector<std::string> args = c.level;
        for (const char* a : {"/S", "t:\\snaps\\gone.snp", "/D", "t:\\data", "/M", "add"})
            args.push_back(a);
        const ToolRun run = Run(args);
        EXPECT_EQ(run.exit_code, 0) << "a failed item does not change the exit code";
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, kFullControl, kEveryone},
                                                                 {0, 0, 0x120089, Sid("bob")}}));
    }
}

TEST_F(Imprint, UpperCaseSwitchesAndValuesAndALibraryEntry) {
    const ToolRun run = Run({"/snapshot", "T:\\SNAPS\\LIB.SLB/PLAIN.SNP", "/d", "T:\\Data", "/Mode",
                             "REPLACE", "/t", "STATUS"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Using library lib.slb.\n\rDescription - Team rights.\n\r\r\n" +
                           Info("plain.snp", 1, kData, "replace") +
                           "Applied snapshot t:\\snaps\\plain.snp\r\n"
                           "1 files successfully processed out of 1.\r\n");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, 0x120089, Sid("alice")}}));

    // A later /S forgets the library of an earlier one.
    const ToolRun again = Run({"/S", "t:\\snaps\\lib.slb/plain.snp", "/S", kPlain, "/D", kData,
                               "/M", "add", "/T", "status"});
    EXPECT_EQ(again.out.find("Using library"), std::string::npos) << again.out;
}

// A library entry is found as its file is: dots inside a name are a plain name, and letters
// compare as the file system compares them (U+00FF is the small U+0178).
TEST_F(Imprint, LibraryEntriesAreFoundAsTheirFilesAre) {
    Put("Snaps/v1..2.snp", {"I|1", "F|\\f.txt", "A|" + Account("bob") + "|-R------", "E|"});
    Put("Snaps/\xC3\xBF.snp", {"I|1", "F|\\f.txt", "A|" + Account("carol") + "|-R------", "E|"});
    Put("Snaps/dots.slb", {"I|1|Dotted", "F|v1..2.snp|Release 1..2"});
    Put("Snaps/y.slb", {"I|1|Latin", "F|\xC3\xBF.snp|y"});
    struct Case {
        std::string library_entry;
        std::string account;
    };
    const Case cases[] = {{"dots.slb/v1..2.snp", "bob"}, {"y.slb/\xC5\xB8.SNP", "carol"}};
    for (const Case& c : cases) {
        const ToolRun run = Run(
            {"/S", "t:\\snaps\\" + c.library_entry, "/D", kData, "/M", "replace", "/T", "errors"});
        EXPECT_EQ(run.exit_code, 0) << c.library_entry;
        EXPECT_EQ(run.out, "") << c.library_entry;
        EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, 0x120089, Sid(c.account)}}))
            << c.library_entry;
    }
}

TEST_F(Imprint, ReplaceCleansAnItemOfEntriesForDomains) {
    // Entries of a domain's own SID (BUILTIN, the computer) are listed like accounts; replace must
    // take them off like any other, or the item could never hold exactly the snapshot's accounts.
    const std::string alice = Sid("alice");
    const std::string computer = alice.substr(0, alice.rfind('-'));
    ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, kEveryone},
                                            {0, 0, 0x1200A9, "S-1-5-32"},
                                            {0, 0, 0x1200A9, computer}}),
              0u);
    const ToolRun run = Run({"/S", kPlain, "/D", kData, "/M", "replace", "/T", "status"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, Info("plain.snp", 1, kData, "replace") +
                           "Applied snapshot t:\\snaps\\plain.snp\r\n"
                           "1 files successfully processed out of 1.\r\n");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, 0x120089, alice}}));
}

TEST_F(Imprint, ParametersAreVerifiedAndApplied) {
    const ToolRun run =
        Run({"/S", "t:\\snaps\\param2.snp", "/P", Account("alice") + "," + Account("bob"), "/D",
             kData, "/M", "replace", "/T", "errors"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")),
              (std::vector<Ace>{{0, 0, kFullControl, Sid("alice")}, {0, 0, 0x120089, Sid("bob")}}));

    // The last /P is the one applied.
    const ToolRun again = Run(
        {"/S", "t:\\snaps\\param2.snp", "/P", Account("bob") + "," + Account("alice"), "/P",
         Account("carol") + "," + Account("bob"), "/D", kData, "/M", "replace", "/T", "errors"});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")),
              (std::vector<Ace>{{0, 0, kFullControl, Sid("carol")}, {0, 0, 0x120089, Sid("bob")}}));
}

// Paths without a drive name files below the directory the program was started in, the log file
// and a library's snapshot included.
TEST_F(Imprint, RelativePathsAreTakenFromTheCurrentDirectory) {
    const ToolRun run = RunTool({Tool("imprint"), "/O", "log.txt", "/S", "snaps\\lib.slb/plain.snp",
                                 "/D", "data", "/M", "replace"},
                                "", Linux(""));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile("log.txt"), "Using library lib.slb.\n\rDescription - Team rights.\n\r\r\n" +
                                       Info("plain.snp", 1, "data", "replace") +
                                       "File 1 of 1 - T:\\data\\f.txt\r\n"
                                       "Applied snapshot snaps\\plain.snp\r\n"
                                       "1 files successfully processed out of 1.\r\n");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, 0x120089, Sid("alice")}}));

    // From a folder below: "." and ".." as NT reads them.
    ASSERT_EQ(WriteDacl(Nt("Data\\f.txt"), {{0, 0, kFullControl, kEveryone}}), 0u);
    const ToolRun below = RunTool({Tool("imprint"), "/S", "..\\snaps\\plain.snp", "/D", ".", "/M",
                                   "add", "/T", "status", "/O", "..\\below.log"},
                                  "", Linux("Data"));
    EXPECT_EQ(below.exit_code, 0) << below.err;
    EXPECT_EQ(below.out, "");
    EXPECT_EQ(ReadFile("below.log"), Info("plain.snp", 1, ".", "add") +
                                         "Applied snapshot ..\\snaps\\plain.snp\r\n"
                                         "1 files successfully processed out of 1.\r\n");
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")),
              (std::vector<Ace>{{0, 0, kFullControl, kEveryone}, {0, 0, 0x120089, Sid("alice")}}));

    // A relative directory that is not there is refused like any other.
    const ToolRun missing = RunTool({Tool("imprint"), "/D", "nowhere"}, "", Linux("Data"));
    EXPECT_EQ(missing.out, Refused("Directory could not be found."));
}

TEST_F(Imprint, OutputGoesToTheLogFileAndThePromptToTheConsole) {
    MakeFile("log.txt", "an old log\r\n");
    const ToolRun run = Run({"/O", "t:\\log.txt", "/S", kPlain, "/D", kData, "/M", "add"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile("log.txt"), Info("plain.snp", 1, kData, "add") +
                                       "File 1 of 1 - t:\\data\\f.txt\r\n"
                                       "Applied snapshot t:\\snaps\\plain.snp\r\n"
                                       "1 files successfully processed out of 1.\r\n");

    const ToolRun refused = Run({"/O", "t:\\log.txt", "/M", "adding"});
    EXPECT_EQ(refused.out, kPrompt);
    EXPECT_EQ(ReadFile("log.txt"), Error("Invalid Mode.") + kHelp);

    // A dash is no switch: the file is neither deleted nor written.
    const ToolRun dash = Run({"-o", "t:\\log.txt"});
    EXPECT_EQ(dash.out, Refused("Unknown switch."));
    EXPECT_EQ(ReadFile("log.txt"), Error("Invalid Mode.") + kHelp);
}

// A log file that is the snapshot or the library to be read would delete it before the read, and
// the log would then be read in its place: such an /O is refused before anything is written,
// wherever it stands on the command line.
TEST_F(Imprint, TheLogFileMayNotBeTheSnapshotOrTheLibrary) {
    ASSERT_EQ(link(Linux("Snaps/plain.snp").c_str(), Linux("Snaps/hard.snp").c_str()), 0);
    const std::string plain = ReadFile("Snaps/plain.snp");
    const std::string lib = ReadFile("Snaps/lib.slb");
    const std::string refused = Refused("The /O file must not be the snapshot or library.");
    struct Case {
        std::vector<std::string> args;
        std::string cwd;
    };
    const std::vector<Case> cases = {
        {{"/O", kPlain, "/S", kPlain, "/D", kData, "/M", "add"}, ""},
        {{"/S", kPlain, "/D", kData, "/M", "add", "/O", "T:\\Snaps\\PLAIN.SNP"}, ""},
        // The same file by another name.
        {{"/S", kPlain, "/O", "t:\\snaps\\hard.snp", "/D", kData, "/M", "add"}, ""},
        {{"/S", "t:\\snaps\\hard.snp", "/O", kPlain, "/D", kData, "/M", "add"}, ""},
        {{"/O", "plain.snp", "/S", kPlain, "/D", kData, "/M", "add"}, "Snaps"},
        // A library and the snapshot it names in its folder.
        {{"/O", "t:\\snaps\\lib.slb", "/S", "t:\\snaps\\lib.slb/plain.snp", "/D", kData, "/M",
          "add"},
         ""},
        {{"/S", "t:\\snaps\\lib.slb/plain.snp", "/O", kPlain, "/D", kData, "/M", "add"}, ""},
        // A snapshot that is not there yet is the same file by its place.
        {{"/O", "t:\\snaps\\new.snp", "/S", "t:\\snaps\\new.snp"}, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE("imprint " + line);
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), Tool("imprint"));
        const ToolRun run = RunTool(argv, "", c.cwd.empty() ? "" : Linux(c.cwd));
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, refused);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadFile("Snaps/plain.snp"), plain);
        EXPECT_EQ(ReadFile("Snaps/lib.slb"), lib);
        EXPECT_EQ(ReadFile("Snaps/new.snp"), "");
    }
    EXPECT_EQ(ReadDacl(Nt("Data\\f.txt")), (std::vector<Ace>{{0, 0, kFullControl, kEveryone}}));

    // Another file in the same folder is a log like any other.
    const ToolRun run =
        Run({"/S", kPlain, "/O", "t:\\snaps\\plain.log", "/D", kData, "/M", "add", "/T", "errors"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile("Snaps/plain.snp"), plain);
}

TEST_F(Imprint, EnterOrTheEndOfInputEndsThePrompt) {
    for (const std::string input : {"", "\n", "some words\nmore\n"}) {
        const ToolRun run = Run({"/?"}, input);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out, Refused("Apply Snaphot Help"));
    }
}

// A library or header that cannot be read at all is no command-line error: the program ends with
// the message and exit code 1.
TEST_F(Imprint, UnreadableFilesEndTheProgramWithExitCodeOne) {
    struct Case {
        std::string value;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"t:\\snaps\\nolib.slb/plain.snp", "t:\\snaps\\nolib.slb"},
        {"t:\\snaps\\nonumber.snp", "many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const ToolRun run = Run({"/S", c.value, "/D", kData, "/M", "add"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("imprint: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    }
    // So does a log file that cannot be written: before the apply (the information block) or
    // during it (an item's error line ends the pass).
    const std::string no_log =
        "imprint: Cannot create file \"t:\\nodir\\log.txt\": The system cannot find the path "
        "specified.\n";
    for (const char* level : {"status", "errors"}) {
        SCOPED_TRACE(level);
        const ToolRun run = Run({"/O", "t:\\nodir\\log.txt", "/T", level, "/S",
                                 "t:\\snaps\\gone.snp", "/D", kData, "/M", "add"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, no_log);
    }
    // So does a control that is not registered, once the switches are read.
    ASSERT_EQ(RunTool({Tool("regsvr"), "/u", "/s", Tool("ACL.OCX")}).exit_code, 0);
    const ToolRun run = Run({"/S", kPlain, "/D", kData, "/M", "add", "/T", "errors"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "imprint: Class not registered\n");
}

}  // namespace
}  // namespace workertest

namespace workertest {
namespace {

// The console starter of the create pass, as the README runs it.
TEST_F(Imprint, SnapshotCreateRecordsATreeFromTheConsole) {
    const ToolRun usage = RunTool({Tool("snapshot-create"), "T:\\s.snp"});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("Usage: snapshot-create SNAPSHOT STARTDIR [/R]"), std::string::npos);

    const ToolRun run = RunTool({Tool("snapshot-create"), "T:\\Snaps\\data.snp", "T:\\Data", "/r"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out,
              "Created snapshot for T:\\Data.\r\n2 files successfully processed out of 2.\r\n");
    EXPECT_EQ(ReadFile("Snaps/data.snp"),
              "I|2\r\nD|\r\nA|Everyone|-------A|-------A\r\nE|\r\nF|\\f.txt\r\n"
              "A|Everyone|-------A\r\nE|\r\n");
}

// A pass that cannot write its snapshot says so, keeps the old file and exits 1: it never claims
// to have created a snapshot.
TEST_F(Imprint, ASnapshotCreateThatCannotWriteReportsTheFailure) {
    MakeFile("Snaps/ro.snp", "old");
    ASSERT_EQ(chmod(Linux("Snaps/ro.snp").c_str(), 0444), 0);
    MakeDir("Snaps/dir.snp");
    MakeFile("Snaps/fixed.snp", "old");
    const bool immutable = SetImmutable(Linux("Snaps/fixed.snp"), true);
    struct Case {
        std::string target;
        std::string error;
    };
    std::vector<Case> cases = {
        {"T:\\Snaps\\ro.snp", "Cannot replace file \"T:\\Snaps\\ro.snp\": Access is denied."},
        {"T:\\Snaps\\dir.snp", "Cannot replace file \"T:\\Snaps\\dir.snp\": Access is denied."},
        {"T:\\Snaps\\none\\x.snp",
         "Cannot create file \"T:\\Snaps\\none\\x.snp\": The system cannot find the path "
         "specified."},
    };
    if (immutable)
        cases.push_back({"T:\\Snaps\\fixed.snp",
                         "Cannot replace file \"T:\\Snaps\\fixed.snp\": Access is denied."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const ToolRun run = RunTool({Tool("snapshot-create"), c.target, "T:\\Data", "/r"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "Error :" + c.error + "\r\nCould not create snapshot for T:\\Data.\r\n" +
                               c.target + " was not written.\r\n");
        EXPECT_EQ(run.err, "");
    }
    if (immutable) SetImmutable(Linux("Snaps/fixed.snp"), false);
    EXPECT_EQ(ReadFile("Snaps/ro.snp"), "old");
    EXPECT_EQ(ReadFile("Snaps/fixed.snp"), "old");
    EXPECT_EQ(SortedNames(Linux("Snaps")),
              (std::vector<std::string>{"bad.slb", "dir.snp", "fixed.snp", "gone.snp", "lib.slb",
                                        "nonumber.snp", "param2.snp", "plain.snp", "ro.snp"}));
}

}  // namespace
}  // namespace workertest
