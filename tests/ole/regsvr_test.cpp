// The regsvr tool run as a program against the probe control module in a fresh machine.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "probe_ids.h"
#include "support/temp_machine.h"
#include "win/registry.h"

namespace {

// Runs the registration tool as a child process and judges it by its exit code, its captured
// output and the class key it leaves in the registry. The TempMachine has to exist before Regsvr
// is called, since its root directory receives the output files.
struct ToolRun {
    int exit_code;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ToolRun Regsvr(const TempMachine& m, const std::string& args) {
    std::string out = m.root() + "/out.txt", err = m.root() + "/err.txt";
    // The arguments go in unquoted so that one string can carry switches and a path; the shell
    // splits them at spaces.
    std::string cmd = std::string(REGSVR) + " " + args + " >" + out + " 2>" + err;
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code, so it is unpacked here; a shell that
    // did not exit normally is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

bool Registered() {
    HKEY k = nullptr;
    std::string key = "CLSID\\" + winplat::guid_to_string(kProbeClsid);
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

TEST(Regsvr, RegistersAndUnregistersAModule) {
    TempMachine m;
    ToolRun r = Regsvr(m, PROBE_MODULE);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("DllRegisterServer"), std::string::npos);
    EXPECT_NE(r.out.find("0x00000000"), std::string::npos);
    EXPECT_TRUE(Registered());

    r = Regsvr(m, std::string("/u /s ") + PROBE_MODULE);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // With /s a successful run prints nothing, unlike the first run above.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Registered());

    // Nothing left to unregister: the entry point fails, and says so even when silent.
    r = Regsvr(m, std::string("/s /u ") + PROBE_MODULE);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("0x80040200"), std::string::npos) << r.err;
}

TEST(Regsvr, RefusesWhatItCannotRegister) {
    TempMachine m;
    std::string text = m.root() + "/notes.txt";
    std::ofstream(text) << "not a module";
    // In order: no argument, an unknown switch before a good module, a file that is not a module,
    // a path that does not exist, and another module the tool must refuse. None uses /s, yet
    // standard output has to stay empty.
    const std::string args[] = {"", "/x " + std::string(PROBE_MODULE), text,
                                m.root() + "/missing.ocx", WINPLAT_MODULE};
    for (const std::string& a : args) {
        SCOPED_TRACE(a);
        ToolRun r = Regsvr(m, a);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err, "");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(Registered());
}

}  // namespace
