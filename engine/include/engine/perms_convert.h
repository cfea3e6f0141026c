// PermsConvert: the rights code as the programs show and store it.
//
// A TRightsCode holds two TPermCode halves: the high half is the directory part, the low half the
// file part. A TPermCode is 0 None Specified, the bits 0x01 Read, 0x02 Write, 0x04 Execute,
// 0x08 Delete, 0x10 Change Permission, 0x20 Take Ownership, 0x40 All and 0x80 No Access.
//
// Its permission string is eight characters on the template "--------" with the letters
// "NRWXDPOA" in positions 1 to 8; snapshot files store rights so. Its grid-row text is the row's
// key and nine marks ("X" or " ") each followed by CR, for None Specified and the bits 1 to 128.
// The conversions own nothing. Reading is lossy as the formats are: All with other bits reads back
// as All alone, and a string or row with nothing marked reads back as No Access.
//
// VerifyAccount checks that an account named "DOMAIN\name" exists: on the local computer when
// DOMAIN is its name, else on the controller that Roster names for DOMAIN ("\name", with no
// domain, on the controller of the workstation's own domain). It raises nothing: an
// account that is not found or a domain that does not answer gives false and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_api.h"
#include "rtl/string_list.h"

using TPermCode = std::uint16_t;
using TRightsCode = std::uint32_t;

inline constexpr char PermLetters[] = "NRWXDPOA";
inline constexpr char PermTemplate[] = "--------";
inline constexpr std::size_t PermStringLength = 8;

ENGINE_API void CodeToLetters(TPermCode Code, std::string& S);
// The code of a permission string. Only positions 1 to 8 are read; a string shorter than eight
// characters is no permission string and raises EConvertError.
ENGINE_API TPermCode LettersToCode(std::string_view S);

// Key + CR, the None Specified mark (set only for a file part whose code is 0), then the marks of
// the bits 1 to 128, each followed by CR.
ENGINE_API void BuildRow(TPermCode Code, std::string_view Key, bool IsDirAccess, std::string& Row);
// The code of a grid row's cells (cell 0 the key, cells 1 to 8 the marks of None Specified, Read to
// Take Ownership and All). A cell the row does not have counts as unmarked.
ENGINE_API TPermCode RowToCode(const TStringList& Row);

// Spec: domain, a backslash and the account; ComputerName: the local computer's name as the
// system reports it (upper case). True when a global group, a local group or a user of that name
// exists there (asked in that order). False, with ErrText "No domain supplied or could not contact
// PDC." for a name without a domain part or a domain whose controller is unknown, or "Account
// could not be verified" when none of the three exists.
ENGINE_API bool VerifyAccount(std::string_view Spec, std::string_view ComputerName,
                              std::string& ErrText);
