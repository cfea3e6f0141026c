// COM and automation in one include: identifiers, HRESULTs, activation, BSTR, VARIANT, IDispatch
// and type libraries, with the owners of win/ole_ptr.h.
#pragma once

#include "win/com.h"
#include "win/guid.h"
#include "win/hresult.h"
#include "win/ole_ptr.h"
#include "win/oleauto.h"
