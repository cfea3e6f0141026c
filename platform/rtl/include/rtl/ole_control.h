// TOleControl: the host of an in-process control, created by its class identifier.
//
// The derived class hands its control data to the constructor; the constructor creates the control
// through COM (the class must be registered: otherwise EOleSysError with REGDB_E_CLASSNOTREG, and
// nothing is created) and keeps its default dispatch interface until the host is destroyed. The
// host owns that one reference. Calls go to the control on the caller's thread; the host adds no
// locking, so one thread at a time may use it.
#pragma once

#include "rtl/comobj.h"
#include "rtl/object.h"
#include "rtl/rtl_api.h"
#include "win/ole.h"

struct TControlData {
    CLSID ClassID;
    int EventCount;        // events the host binds; 0: none
    const IID* EventIID;   // null when no event interface is bound
    DWORD Flags;
    int Version;
};

class RTL_API TOleControl : public TObject {
public:
    ~TOleControl() override;
    TOleControl(const TOleControl&) = delete;
    TOleControl& operator=(const TOleControl&) = delete;

    // The control's default dispatch interface; the host keeps the reference.
    IDispatch* DefaultDispatch() const { return dispatch_.get(); }

protected:
    explicit TOleControl(const TControlData& data);

    // The generic property accessors for 16-bit integers, by dispatch identifier.
    SHORT GetSmallintProp(DISPID index);
    void SetSmallintProp(DISPID index, SHORT value);

private:
    winplat::ComRef<IDispatch> dispatch_;
};
