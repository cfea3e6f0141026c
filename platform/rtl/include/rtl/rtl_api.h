// Export marker of the runtime library (librtl.so). The library is built with hidden visibility;
// every class and function of its public headers carries RTL_API so that programs, the engine and
// other shared objects see one copy of each, exception type information included.
#pragma once

#define RTL_API __attribute__((visibility("default")))
