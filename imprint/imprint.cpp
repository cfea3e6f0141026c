// Imprint: applies a snapshot, or a snapshot of a library, to a directory tree from the command
// line (see apply_main.h for the switches).
#include <cstdio>
#include <exception>
#include <string>

#include "apply_main.h"
#include "rtl/sysutils.h"
#include "win/com.h"

namespace {

// Initialises COM for the main thread for the life of the program.
struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

}  // namespace

int main(int argc, char** argv) {
    try {
        ComScope com;
        return apply_main::RunApply(argc, argv);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        const std::string name = argc > 0 ? ExtractFileName(argv[0]) : "imprint";
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        return 1;
    }
}
