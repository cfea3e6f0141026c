// OLE errors of the runtime and the late-bound call through IDispatch.
//
// EOleSysError carries the HRESULT of a COM call that failed (ErrorCode). EOleException is what a
// dispatch call raises when the callee reported an exception (DISP_E_EXCEPTION): its ErrorCode is
// the callee's error code (EXCEPINFO scode, or wCode when scode is 0), its message the callee's
// description. DispInvoke makes one call, frees every string the callee handed back in the
// exception record, and raises one of the two on failure.
#pragma once

#include <string>

#include "rtl/rtl_api.h"
#include "rtl/sysutils.h"
#include "win/ole.h"

class RTL_API EOleSysError : public Exception {
public:
    EOleSysError(std::string message, HRESULT code);
    ~EOleSysError() override;
    HRESULT ErrorCode;
};

class RTL_API EOleException : public EOleSysError {
public:
    EOleException(std::string message, HRESULT code, std::string source, std::string help_file,
                  DWORD help_context);
    ~EOleException() override;
    std::string Source;
    std::string HelpFile;
    DWORD HelpContext;
};

// The text of an HRESULT as the system states it.
RTL_API std::string OleErrorMessage(HRESULT code);
// Raises EOleSysError for a failed HRESULT; does nothing for success.
RTL_API void OleCheck(HRESULT code);

// Calls member `id` of `dispatch` with `count` arguments given in their natural order (the first
// argument first; they are reversed for the call). A property put passes its value as the last
// argument and is named DISPID_PROPERTYPUT, as automation requires. `result` may be null. The
// arguments stay the caller's.
RTL_API void DispInvoke(IDispatch* dispatch, DISPID id, WORD flags, VARIANTARG* args, UINT count,
                        VARIANT* result);
