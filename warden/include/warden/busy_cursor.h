// TBusyCursor: the shell's busy cursor for the life of the object, so that a slow account or file
// operation shows the user that the program works, and the default cursor comes back on every
// path, exceptions included. Like the shell's switch it does not count: the end of an inner
// bracket ends the outer one too.
#pragma once

#include "shell/form_utils.h"

class TBusyCursor {
  public:
    TBusyCursor() { SetBusyCursor(true); }
    ~TBusyCursor() { SetBusyCursor(false); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
