/*
 * Loads a module, runs its registration entry point and unloads it again, turning a failure at any
 * step into one exception.
 */
#include "module_registration.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "win/com.h"

namespace benchtree {

void RegisterModule(const char* module_path) {
    void* module = dlopen(module_path, RTLD_NOW | RTLD_LOCAL);
    auto* reg =
        module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
    const bool registered = reg && reg() == S_OK;
    // The entry point lives inside the module, so unloading has to follow the call.
    if (module) dlclose(module);
    if (!registered) throw std::runtime_error(std::string("cannot register ") + module_path);
}

}  // namespace benchtree
