// regsvr [/u] [/s] MODULE: registers (or, with /u, unregisters) an in-process server by calling
// its DllRegisterServer (DllUnregisterServer). The entry point's HRESULT is printed unless /s is
// given; failures to load the module or find the entry point always go to standard error. The
// exit code is 0 exactly when the entry point returned S_OK.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/com.h"

namespace {

constexpr int kExitFailed = 1;   // the entry point returned something other than S_OK
constexpr int kExitUsage = 2;    // bad command line
constexpr int kExitLoad = 3;     // module not loadable or without the entry point

void usage() { std::fprintf(stderr, "usage: regsvr [/u] [/s] MODULE\n"); }

// A switch is "/" or "-" and one letter; anything longer is a module path, so that Linux paths,
// which start with "/", are taken as they are.
bool is_any_switch(const char* arg) {
    return (arg[0] == '/' || arg[0] == '-') && std::isalpha(static_cast<unsigned char>(arg[1])) &&
           arg[2] == '\0';
}

bool is_switch(const char* arg, char letter) {
    return is_any_switch(arg) && std::tolower(static_cast<unsigned char>(arg[1])) == letter;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    bool silent = false;
    const char* module = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (is_switch(argv[i], 'u')) {
            unregister = true;
        } else if (is_switch(argv[i], 's')) {
            silent = true;
        } else if (is_any_switch(argv[i])) {
            std::fprintf(stderr, "regsvr: unknown switch %s\n", argv[i]);
            usage();
            return kExitUsage;
        } else if (!module) {
            module = argv[i];
        } else {
            std::fprintf(stderr, "regsvr: more than one module given\n");
            usage();
            return kExitUsage;
        }
    }
    if (!module) {
        usage();
        return kExitUsage;
    }

    // A bare name would send dlopen searching the library path; the user means a file.
    std::string path = std::strchr(module, '/') ? module : std::string("./") + module;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", module, ::dlerror());
        return kExitLoad;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* fn = reinterpret_cast<LPFNREGISTERSERVER>(::dlsym(handle, entry));
    if (!fn) {
        std::fprintf(stderr, "regsvr: %s has no %s\n", module, entry);
        ::dlclose(handle);
        return kExitLoad;
    }
    HRESULT hr = fn();
    if (!silent || hr != S_OK) {
        std::FILE* out = hr == S_OK ? stdout : stderr;
        std::fprintf(out, "%s in %s returned 0x%08X\n", entry, module, static_cast<unsigned>(hr));
    }
    ::dlclose(handle);
    return hr == S_OK ? 0 : kExitFailed;
}
