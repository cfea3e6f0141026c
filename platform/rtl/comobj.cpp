/*
 * Turns failed HRESULTs into exceptions and makes late-bound calls through IDispatch. OleCheck and
 * DispInvoke both take their wording from OleErrorMessage, which falls back from fixed texts to
 * the Win32 text and last to the bare number. DispInvoke prepares the arguments, makes the call,
 * and on failure copies the callee's record into the exception before that record is freed.
 */
#include "rtl/comobj.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

EOleSysError::EOleSysError(std::string message, HRESULT code)
    : Exception(std::move(message)), ErrorCode(code) {}
EOleSysError::~EOleSysError() = default;

EOleException::EOleException(std::string message, HRESULT code, std::string source,
                             std::string help_file, DWORD help_context)
    : EOleSysError(std::move(message), code),
      Source(std::move(source)),
      HelpFile(std::move(help_file)),
      HelpContext(help_context) {}
EOleException::~EOleException() = default;

std::string OleErrorMessage(HRESULT code) {
    switch (code) {
        case REGDB_E_CLASSNOTREG: return "Class not registered";
        case CO_E_NOTINITIALIZED: return "CoInitialize has not been called";
        case CO_E_ERRORINDLL: return "Error in the DLL";
        case E_NOINTERFACE: return "Interface not supported";
        case E_OUTOFMEMORY: return "Out of memory";
        case E_INVALIDARG: return "The parameter is incorrect";
        case E_POINTER: return "Invalid pointer";
        case E_FAIL: return "Unspecified error";
        case E_UNEXPECTED: return "Catastrophic failure";
        case DISP_E_MEMBERNOTFOUND: return "Member not found";
        case DISP_E_TYPEMISMATCH: return "Type mismatch";
        case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
        case DISP_E_PARAMNOTFOUND: return "Parameter not found";
        case DISP_E_OVERFLOW: return "Out of present range";
        case DISP_E_BADVARTYPE: return "Bad variable type";
        case DISP_E_NONAMEDARGS: return "Does not support named arguments";
        case DISP_E_UNKNOWNINTERFACE: return "Unknown interface";
        default: break;
    }
    // An HRESULT that wraps a Win32 error carries its number in the low 16 bits: 0x80070005 gives
    // the text of error 5. E_OUTOFMEMORY and E_INVALIDARG have this facility too, but the switch
    // has already answered them.
    if (HRESULT_FACILITY(code) == FACILITY_WIN32) return SysErrorMessage(HRESULT_CODE(code));
    char text[32];
    std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(code));
    return text;
}

void OleCheck(HRESULT code) {
    // FAILED looks at the sign only, so S_FALSE (1) passes as success.
    if (FAILED(code)) throw EOleSysError(OleErrorMessage(code), code);
}

namespace {

// Owns the strings of an exception record, whatever path leaves the call.
struct ExcepInfoOwner {
    // Must start zeroed: the destructor frees all three strings even when the callee filled in
    // none, and SysFreeString ignores null.
    EXCEPINFO info{};
    ~ExcepInfoOwner() {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
};

}  // namespace

void DispInvoke(IDispatch* dispatch, DISPID id, WORD flags, VARIANTARG* args, UINT count,
                VARIANT* result) {
    if (dispatch == nullptr) throw EOleSysError(OleErrorMessage(E_POINTER), E_POINTER);
    // Automation takes the arguments right to left. The calls of the hosts pass a few, which are
    // turned round on the stack rather than in a block of their own.
    constexpr UINT kOnStack = 8;
    VARIANTARG small[kOnStack];
    std::vector<VARIANTARG> large;
    VARIANTARG* reversed = small;
    if (count > kOnStack) {
        large.resize(count);
        reversed = large.data();
    }
    // Copies the VARIANTARG structures only, and nothing here clears them. `large` has to outlive
    // Invoke, since `reversed` may point into it.
    std::reverse_copy(args, args + count, reversed);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = count == 0 ? nullptr : reversed;
    params.cArgs = count;
    // After the reversal the value of a put, last in `args`, stands at rgvarg[0], where the named
    // argument belongs. A put therefore needs a count of at least 1.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    ExcepInfoOwner excep;
    UINT arg_error = 0;
    const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                        &excep.info, &arg_error);
    if (SUCCEEDED(hr)) return;
    if (hr != DISP_E_EXCEPTION) throw EOleSysError(OleErrorMessage(hr), hr);
    // A callee may postpone filling the record until asked, so this has to run before any field is
    // read.
    if (excep.info.pfnDeferredFillIn != nullptr) excep.info.pfnDeferredFillIn(&excep.info);
    const HRESULT code = excep.info.scode != 0 ? excep.info.scode
                                               : static_cast<HRESULT>(excep.info.wCode);
    std::string message = winplat::utf8_from_bstr(excep.info.bstrDescription);
    // With no description and only wCode 1004, the message becomes "OLE error 000003EC".
    if (message.empty()) message = OleErrorMessage(code);
    throw EOleException(std::move(message), code,
                        winplat::utf8_from_bstr(excep.info.bstrSource),
                        winplat::utf8_from_bstr(excep.info.bstrHelpFile),
                        excep.info.dwHelpContext);
}
