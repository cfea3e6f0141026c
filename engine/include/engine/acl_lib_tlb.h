// TAccessList: the host of the access-list control (coclass Acl) and the typed calls of its
// dispatch interface _DAcl, made by dispatch identifier on the caller's thread.
//
// Creating a TAccessList creates the control through the registry (it must be registered, else
// EOleSysError with REGDB_E_CLASSNOTREG). The first member call asks the control for _DAcl and
// keeps that interface until the host is destroyed. Strings cross as UTF-16; a returned name
// belongs to the caller. Every change (AddItem, DeleteItem, SetRights) is written to the object's
// access list before the call returns; AddItem and DeleteItem reload the object, so indexes and
// Count may change. A failure of the control arrives as EOleException whose ErrorCode is
// 0x800A0000 plus the control's error number; AclErrorNumber takes that number out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_api.h"
#include "rtl/comobj.h"
#include "rtl/ole_control.h"
#include "win/ole.h"

// {4A9E04B6-F1E3-11D0-B4B6-00004B405107}
inline constexpr IID DIID__DAcl{0x4A9E04B6, 0xF1E3, 0x11D0,
                                {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
// {4A9E04B8-F1E3-11D0-B4B6-00004B405107}
inline constexpr CLSID CLSID_Acl{0x4A9E04B8, 0xF1E3, 0x11D0,
                                 {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};

// Dispatch identifiers of _DAcl.
constexpr DISPID DISPID_Acl_Count = 1;
constexpr DISPID DISPID_Acl_AddItem = 2;
constexpr DISPID DISPID_Acl_DeleteItem = 3;
constexpr DISPID DISPID_Acl_SetPathName = 4;
constexpr DISPID DISPID_Acl_Rights = 6;
constexpr DISPID DISPID_Acl_Names = 7;

// The control's error number (1000 to 2005, 7, 381) of a failure: the low 16 bits of the code when
// the code lies in the control's range 0x800A0000 to 0x800AFFFF; 0 for any other code, so that a
// system HRESULT whose low bits happen to match is never taken for the control's error.
ENGINE_API std::int32_t AclErrorNumber(HRESULT code);
ENGINE_API std::int32_t AclErrorNumber(const EOleSysError& error);

class ENGINE_API TAccessList : public TOleControl {
public:
    TAccessList();
    ~TAccessList() override;

    void AddItem(std::u16string_view Name, std::int32_t Rights);
    void DeleteItem(std::int16_t Index);
    void SetPathName(std::u16string_view PathName, bool IsDir);
    std::int32_t GetRights(std::int16_t Index);
    void SetRights(std::int16_t Index, std::int32_t Value);
    std::u16string GetNames(std::int16_t Index);
    std::int16_t Count();

    // True once a member call has connected the _DAcl interface.
    bool Connected() const { return static_cast<bool>(intf_); }

private:
    IDispatch* GetInterface();
    void ConnectInterface();

    winplat::ComRef<IDispatch> intf_;
};
