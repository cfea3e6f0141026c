// Registration of a control module (ACL.OCX, the test probe) in the benchmark's machine, in
// process, as regsvr does it: the module's DllRegisterServer, called once before the control is
// created. Throws std::runtime_error when the module cannot be loaded or its registration fails.
#pragma once

namespace benchtree {

void RegisterModule(const char* module_path);

}  // namespace benchtree
