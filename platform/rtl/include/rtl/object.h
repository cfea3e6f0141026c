// The plain object base of the runtime: what a string list line or a tree node can carry as its
// object. Holders keep plain pointers and own nothing unless they say so.
#pragma once

#include "rtl/rtl_api.h"

class RTL_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject();
};
