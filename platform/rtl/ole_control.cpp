/*
 * Creates an in-process COM server from the class ID in the control data, then reads and writes
 * its 16-bit properties by DISPID through the IDispatch pointer it holds.
 */
#include "rtl/ole_control.h"

TOleControl::TOleControl(const TControlData& data) {
    OleCheck(CoCreateInstance(data.ClassID, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              dispatch_.put_void()));
}

TOleControl::~TOleControl() = default;

SHORT TOleControl::GetSmallintProp(DISPID index) {
    winplat::OleVariant result;
    DispInvoke(dispatch_.get(), index, DISPATCH_PROPERTYGET, nullptr, 0, &result);
    winplat::OleVariant converted;
    // The server may answer in another type: a VT_I4 of 5 becomes 5, while 40000 does not fit
    // VT_I2 and fails.
    OleCheck(VariantChangeType(&converted, &result, 0, VT_I2));
    return converted.iVal;
}

void TOleControl::SetSmallintProp(DISPID index, SHORT value) {
    VARIANTARG arg;
    VariantInit(&arg);
    arg.vt = VT_I2;
    arg.iVal = value;
    DispInvoke(dispatch_.get(), index, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}
