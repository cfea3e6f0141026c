// The dispatch surface of a control built on the class library, reached the way hosts reach it:
// registered in a fresh machine, created through CoCreateInstance, called by dispatch id.
#include <gtest/gtest.h>

#include "probe_host.h"
#include "win/kernel.h"

namespace {

using DispatchTest = ProbeHost;

struct ConversionCase {
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing; the shared text is handed in
    // as a parameter instead.
    std::vector<VARIANT> (*args)(const winplat::OleStr& text);
    LONG stored;  // the value the control received
};

TEST_F(DispatchTest, ArgumentsAreConvertedToTheMembersTypes) {
    winplat::OleStr seventeen("17");
    const ConversionCase cases[] = {
        {"long as long", [](const winplat::OleStr&) { return std::vector{I4(5), I4(5)}; }, 5},
        {"short widened", [](const winplat::OleStr&) { return std::vector{I4(0), I2(-7)}; }, -7},
        {"double rounds half to even", [](const winplat::OleStr&) { return std::vector{I4(0), R8(2.5)}; }, 2},
        {"double rounds up", [](const winplat::OleStr&) { return std::vector{I4(0), R8(3.5)}; }, 4},
        {"text parsed", [](const winplat::OleStr& t) { return std::vector{I4(0), Str(t)}; }, 17},
        {"true is -1", [](const winplat::OleStr&) { return std::vector{I4(0), Bool(true)}; }, -1},
    };
    // Serves as both the expected count and the entry to read back: each Add appends one item and
    // returns the new size, so the item just stored sits at size - 1.
    SHORT index = 0;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        winplat::OleVariant result;
        ASSERT_EQ(Call(kProbeAdd, DISPATCH_METHOD, c.args(seventeen), &result), S_OK);
        // Add returns a SHORT, so the result is VT_I2 whatever types the arguments had.
        EXPECT_EQ(result.vt, VT_I2);
        EXPECT_EQ(result.iVal, index + 1);
        EXPECT_EQ(ValueAt(index), c.stored);
        ++index;
    }
}

TEST_F(DispatchTest, TextArrivesAsUtf8AndComesBackAsBstr) {
    // The name holds a letter outside ASCII, which takes two bytes in UTF-8 but one unit in a
    // BSTR, so a missing conversion in either direction would change the text.
    winplat::OleStr name("DOMAIN\\J\u00f6rg");
    ASSERT_EQ(Call(kProbeAdd, DISPATCH_METHOD, {Str(name), I4(1)}), S_OK);
    // A number passed for a text parameter arrives as its decimal text.
    ASSERT_EQ(Call(kProbeAdd, DISPATCH_METHOD, {I4(42), I4(2)}), S_OK);
    winplat::OleVariant first, second;
    ASSERT_EQ(Call(kProbeName, DISPATCH_PROPERTYGET, {I2(0)}, &first), S_OK);
    ASSERT_EQ(Call(kProbeName, DISPATCH_PROPERTYGET, {I2(1)}, &second), S_OK);
    ASSERT_EQ(first.vt, VT_BSTR);
    EXPECT_EQ(winplat::utf8_from_bstr(first.bstrVal), "DOMAIN\\J\u00f6rg");
    EXPECT_EQ(winplat::utf8_from_bstr(second.bstrVal), "42");
}

TEST_F(DispatchTest, VariantBoolArrivesAsOneOrZero) {
    winplat::OleStr abc("abc");
    struct {
        VARIANT flag;
        LONG expected;
    } cases[] = {{Bool(true), 3}, {Bool(false), -3}, {I4(5), 3}, {I2(0), -3}};
    // Flag compares its argument with exactly TRUE and FALSE and returns 0 for anything else. A
    // VARIANT_BOOL true passed on as -1 would therefore give 0 rather than 3, and so would a 5
    // passed on unchanged.
    for (auto& c : cases) {
        winplat::OleVariant result;
        ASSERT_EQ(Call(kProbeFlag, DISPATCH_METHOD, {Str(abc), c.flag}, &result), S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        EXPECT_EQ(result.lVal, c.expected);
    }
}

TEST_F(DispatchTest, ByReferenceArgumentsAreDereferenced) {
    SHORT value = 9;
    VARIANT ref{};
    // The variant holds only the address of value, so value must stay alive for both calls.
    ref.vt = VT_I2 | VT_BYREF;
    ref.piVal = &value;
    winplat::OleVariant kind;
    ASSERT_EQ(Call(kProbeKind, DISPATCH_METHOD, {ref}, &kind), S_OK);
    // Kind returns the vt it was given. Plain VT_I2 shows that the reference flag was removed
    // before the member was called, even for a VARIANT parameter.
    EXPECT_EQ(kind.iVal, VT_I2);
    ASSERT_EQ(Call(kProbeAdd, DISPATCH_METHOD, {I4(0), ref}), S_OK);
    // Here the short is read through the pointer and then widened to the LONG that Add expects.
    EXPECT_EQ(ValueAt(0), 9);
}

TEST_F(DispatchTest, PropertyPutChangesOneEntryInPlace) {
    // Entry i holds the value i, so a put that hits the wrong entry shows up in the checks on its
    // neighbours.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Call(kProbeAdd, DISPATCH_METHOD, {I4(i), I4(i)}), S_OK);
    ASSERT_EQ(Call(kProbeValue, DISPATCH_PROPERTYPUT, {I2(1), I4(77)}), S_OK);
    EXPECT_EQ(ValueAt(0), 0);
    EXPECT_EQ(ValueAt(1), 77);
    EXPECT_EQ(ValueAt(2), 2);
}

struct ErrorCase {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;
    HRESULT hr;
    // rgvarg holds arguments in reverse order. In a call with two arguments the second has index 0
    // and the first index 1, which is why the "first argument bad" case expects 1.
    int arg_err;  // the rgvarg index reported (the last argument is 0); -1: none
};

TEST_F(DispatchTest, BadCallsAreRefusedWithTheDispatchErrors) {
    winplat::OleStr text("abc");
    const ErrorCase cases[] = {
        {"unknown member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, -1},
        {"too few arguments", kProbeAdd, DISPATCH_METHOD, {I4(1)}, DISP_E_BADPARAMCOUNT, -1},
        {"too many arguments", kProbeCount, DISPATCH_PROPERTYGET, {I4(1)}, DISP_E_BADPARAMCOUNT, -1},
        {"text that is no number", kProbeAdd, DISPATCH_METHOD, {I4(1), Str(text)}, DISP_E_TYPEMISMATCH, 0},
        {"first argument bad", kProbeAdd, DISPATCH_METHOD, {Null(), I4(1)}, DISP_E_TYPEMISMATCH, 1},
        {"value too large for long", kProbeAdd, DISPATCH_METHOD, {I4(1), R8(1e10)}, DISP_E_OVERFLOW, 0},
        {"index too large for short", kProbeName, DISPATCH_PROPERTYGET, {I4(70000)}, DISP_E_OVERFLOW, 0},
        {"get of a method", kProbeAdd, DISPATCH_PROPERTYGET, {I4(1), I4(1)}, DISP_E_MEMBERNOTFOUND, -1},
        {"put of a method", kProbeAdd, DISPATCH_PROPERTYPUT, {I4(1), I4(1)}, DISP_E_MEMBERNOTFOUND, -1},
        {"put of a read-only property", kProbeCount, DISPATCH_PROPERTYPUT, {I2(1)}, DISP_E_EXCEPTION, -1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // 1234 is not a possible index here, so a call that leaves the argument index unwritten
        // cannot be mistaken for one that reports 0.
        UINT arg_err = 1234;
        EXCEPINFO excep{};
        winplat::OleVariant result;
        EXPECT_EQ(Call(c.id, c.flags, c.args, &result, &excep, &arg_err), c.hr);
        if (c.arg_err >= 0) {
            EXPECT_EQ(arg_err, static_cast<UINT>(c.arg_err));
        }
        // Count exists as a property but has no setter, so the put finds its member and then
        // raises an error, unlike a put to the method Add, which finds no match at all.
        if (c.hr == DISP_E_EXCEPTION) {
            EXPECT_EQ(excep.scode, CTL_E_SETNOTSUPPORTED);
        }
        // The caller owns the strings in the exception record. SysFreeString accepts null, so the
        // cases that raise nothing can take the same path.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
}

TEST_F(DispatchTest, CallShapesOutsideTheMemberKindsAreRefused) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The interface argument of Invoke is reserved and must be IID_NULL; even IDispatch's own id
    // is refused.
    EXPECT_EQ(probe->Invoke(kProbeCount, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, nullptr,
                            nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // A put must name its value DISPID_PROPERTYPUT.
    VARIANT args[] = {I4(1), I2(0)};
    DISPPARAMS unnamed{args, nullptr, 2, 0};
    EXPECT_EQ(probe->Invoke(kProbeValue, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr,
                            nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    // Id 0 is not DISPID_PROPERTYPUT, and the map takes arguments by position, so a method call
    // with a named argument is refused.
    DISPID named = 0;
    DISPPARAMS wrong{args, &named, 2, 1};
    EXPECT_EQ(probe->Invoke(kProbeAdd, IID_NULL, 0, DISPATCH_METHOD, &wrong, nullptr, nullptr,
                            nullptr),
              DISP_E_NONAMEDARGS);
    // Callers that ask for a property with the method flag (and both flags) get its value.
    winplat::OleVariant count;
    EXPECT_EQ(probe->Invoke(kProbeCount, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                            &none, &count, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(count.vt, VT_I2);
}

struct RaiseCase {
    SHORT number;
    LONG last_error;
    // Small error numbers are placed in the low half of 0x800A0000: 1003 is 0x3EB, giving
    // 0x800A03EB.
    SCODE scode;
};

TEST_F(DispatchTest, RaisedErrorsFillTheExceptionAndKeepTheLastError) {
    const RaiseCase cases[] = {
        {1003, 1003, static_cast<SCODE>(0x800A03EB)},
        {1008, 1008, static_cast<SCODE>(0x800A03F0)},
        {7, static_cast<LONG>(0x800A0007), static_cast<SCODE>(0x800A0007)},
        {2005, 2005, static_cast<SCODE>(0x800A07D5)},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.number);
        // Cleared for each case, so the value read afterwards must come from this call and not
        // from the one before.
        SetLastError(0);
        EXCEPINFO excep{};
        winplat::OleVariant result;
        EXPECT_EQ(Call(kProbeFail, DISPATCH_METHOD, {I2(c.number), I4(c.last_error)}, &result,
                       &excep),
                  DISP_E_EXCEPTION);
        // Read straight after the call, as other system calls could change it. The value has to
        // survive the unwinding from Fail back through the dispatch code.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.last_error));
        // An exception record uses either wCode or scode, so the unused one must be zero.
        EXPECT_EQ(excep.wCode, 0);
        EXPECT_EQ(excep.scode, c.scode);
        EXPECT_EQ(HRESULT_CODE(excep.scode), c.number);
        EXPECT_EQ(winplat::utf8_from_bstr(excep.bstrDescription),
                  "Probe failure " + std::to_string(c.number));
        EXPECT_EQ(winplat::utf8_from_bstr(excep.bstrSource), "PROBE");
        EXPECT_EQ(excep.dwHelpContext, 0u);
        EXPECT_EQ(result.vt, VT_EMPTY);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
    }
    // Without an exception record the caller still learns that the member raised.
    EXPECT_EQ(Call(kProbeFail, DISPATCH_METHOD, {I2(1000), I4(1000)}), DISP_E_EXCEPTION);
    EXPECT_EQ(GetLastError(), 1000u);
}

TEST_F(DispatchTest, IndexOutsideTheListRaises381) {
    ASSERT_EQ(Call(kProbeAdd, DISPATCH_METHOD, {I4(0), I4(0)}), S_OK);
    // With one entry stored, only index 0 is valid; -1 and 1 test the nearest values on each side.
    for (SHORT index : {SHORT(-1), SHORT(1)}) {
        EXCEPINFO excep{};
        SetLastError(0);
        EXPECT_EQ(Call(kProbeValue, DISPATCH_PROPERTYGET, {I2(index)}, nullptr, &excep),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(excep.scode, static_cast<SCODE>(0x800A017D));
        // 381 is 0x17D. Check stores the full error code as the last error, whereas Fail stores
        // whatever number the caller passes.
        EXPECT_EQ(GetLastError(), 0x800A017Du);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
    }
}

TEST_F(DispatchTest, NamesResolveWithoutRegardToCase) {
    winplat::OleStr count("cOUNT"), add("Add"), param("value"), unknown("Nothing");
    LPOLESTR one[] = {count.get()};
    DISPID id = 0;
    EXPECT_EQ(probe->GetIDsOfNames(IID_NULL, one, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kProbeCount);
    LPOLESTR missing[] = {unknown.get()};
    EXPECT_EQ(probe->GetIDsOfNames(IID_NULL, missing, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // id still held the result of the previous lookup, so this shows that a failed lookup
    // overwrites it.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // The first name is the member and the rest are its parameters. "value" appears in the type
    // library, but the dispatch map gives only member names, so Add resolves, the parameter does
    // not, and the call as a whole fails.
    LPOLESTR with_param[] = {add.get(), param.get()};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(probe->GetIDsOfNames(IID_NULL, with_param, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], kProbeAdd);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(DispatchTest, DispatchDoesNotNeedTheRegistryButTypeInformationDoes) {
    // The probe object already exists, so removing the registration affects only what is looked up
    // from now on. Names and calls are answered from the map compiled into the control, while
    // GetTypeInfo has to find the registered library.
    ASSERT_EQ(CallModuleEntry(PROBE_MODULE, "DllUnregisterServer"), S_OK);
    winplat::OleStr count("Count");
    LPOLESTR names[] = {count.get()};
    DISPID id = 0;
    EXPECT_EQ(probe->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    winplat::OleVariant result;
    EXPECT_EQ(Call(id, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    winplat::ComRef<ITypeInfo> info;
    EXPECT_EQ(probe->GetTypeInfo(0, 0x409, info.put()), TYPE_E_LIBNOTREGISTERED);
    EXPECT_FALSE(info);
}

TEST_F(DispatchTest, TypeInformationDescribesTheDispatchInterface) {
    UINT count = 0;
    ASSERT_EQ(probe->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    winplat::ComRef<ITypeInfo> info;
    ASSERT_EQ(probe->GetTypeInfo(0, 0x409, info.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kProbeDispatchIID);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // Value counts twice, once for get and once for put, beside Add, Fail, Flag, Name and Kind.
    // Count is described as a variable, which accounts for cVars.
    EXPECT_EQ(attr->cFuncs, 7);
    EXPECT_EQ(attr->cVars, 1);
    info->ReleaseTypeAttr(attr);
    BSTR names[4] = {};
    UINT n = 0;
    ASSERT_EQ(info->GetNames(kProbeAdd, names, 4, &n), S_OK);
    // The member name comes first, then its two parameters; the array has room for four, so a
    // surplus name would be noticed.
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(winplat::utf8_from_bstr(names[0]), "Add");
    EXPECT_EQ(winplat::utf8_from_bstr(names[2]), "value");
    // GetNames hands ownership of the strings to the caller.
    for (UINT i = 0; i < n; ++i) SysFreeString(names[i]);
    // GetTypeInfoCount reported one description, so 0 is the only valid index.
    EXPECT_EQ(probe->GetTypeInfo(1, 0x409, info.put()), DISP_E_BADINDEX);
}

}  // namespace
