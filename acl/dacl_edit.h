// The new access list of a write, computed on plain values before anything is written: every
// change to one object is one edit of one copy of its list, stored by the caller in one write, so
// it lands whole or not at all.
//
// An `AceRecord` is one ACE (type, flags, mask) with its SID in the NT binary layout.
// Accounts are matched by SID, never by name text. The rules:
// - a write first drops every ACE of the account, so the account ends with exactly the ACEs of
//   the write;
// - the deny ACEs of a write go in front of every allow ACE (the first at index 0, the second
//   right behind it), the allow ACEs at the end of the list, in the order the table gives.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "rights_codec.h"

struct AceRecord {
    BYTE type = 0;
    BYTE flags = 0;
    DWORD mask = 0;
    std::vector<BYTE> sid;
    // Bytes behind the SID inside the ACE (padding, or the body of an ACE type whose layout the
    // control does not know); written back unchanged.
    std::vector<BYTE> extra;
    // False for an ACE too short to hold a mask: its bytes behind the header are all in `extra`
    // and it is written back with exactly those, so its size stays what it was.
    bool hasMask = true;

    bool operator==(const AceRecord&) const = default;
};
using AceList = std::vector<AceRecord>;

inline AceRecord MakeAceRecord(BYTE type, BYTE flags, DWORD mask, std::vector<BYTE> sid) {
    AceRecord ace;
    ace.type = type;
    ace.flags = flags;
    ace.mask = mask;
    ace.sid = std::move(sid);
    return ace;
}

enum class DaclObject { File, Directory, Printer };

// What an object without any access list grants: everyone, full control. A directory's entry
// is inherited by its files and subdirectories, a printer's is the Full Control pair.
AceList DaclEveryoneFullControl(DaclObject kind, const std::vector<BYTE>& everyoneSid);

// Drops every ACE of sid; returns how many went.
std::size_t DaclRemoveAccount(AceList& aces, const std::vector<BYTE>& sid);

// A directory write of a rights code: a file-inherit ACE (flags 9) for the file part, left out
// when its mask is 0, and a directory ACE (flags 2) for the directory part, always present.
void DaclSetDirectoryRights(AceList& aces, const std::vector<BYTE>& sid, TRightsCode rights);

// A file write: one ACE (flags 0) for the file part; No Access (exactly 0x80) is a deny of full
// access. Returns that ACE's type and mask.
struct FileAce {
    BYTE type;
    DWORD mask;
};
FileAce DaclSetFileRights(AceList& aces, const std::vector<BYTE>& sid, TRightsCode rights);

// A printer write of a level (0, 1, 2 or 4). Any other code leaves the list unchanged and
// returns false.
bool DaclSetPrinterRights(AceList& aces, const std::vector<BYTE>& sid, DWORD code);
