// TBusyCursor: the hourglass over every window for the life of the object, so that a slow
// account or file operation shows the user that the program works; the cursor that was shown
// comes back when the object goes, on every path.
#pragma once

#include "vcl/forms.h"

class TBusyCursor {
  public:
    TBusyCursor() : previous_(Screen ? Screen->Cursor() : crDefault) {
        if (Screen) Screen->SetCursor(crHourGlass);
    }
    ~TBusyCursor() {
        if (Screen) Screen->SetCursor(previous_);
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

  private:
    TCursor previous_;
};
