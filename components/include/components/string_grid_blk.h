// The permissions grid's class: the string grid under a name of its own, with no behaviour of
// its own; the permission manager gives it its behaviour.
#pragma once

#include "vcl/grids.h"

class TStringGridBlk final : public TStringGrid {
  public:
    using TStringGrid::TStringGrid;
};
