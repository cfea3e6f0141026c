// The access list an apply leaves on an item: the snapshot's entries written one after another,
// each as the access-list control writes an account's rights (replace: to an emptied list; add:
// to the item's list). Computed without touching the item, so that an item already holding
// exactly these bytes needs no change.
#pragma once

#include <cstdint>
#include <vector>

#include "win/security.h"

struct ApplyEntry {
    std::vector<BYTE> sid;   // the account's SID in the NT binary layout
    std::uint32_t code = 0;  // its rights code, both halves
};

// The list's bytes, starting from `start` (nullptr: an empty list of revision 2, as a replace
// leaves it before its additions). False when the result is not known this way: `start` holds
// an ACE other than a plain allow or deny of a SID (the control keeps such ACEs as they are, but
// they are not worth predicting), or the result would not fit an access list.
bool ResultAcl(bool IsDir, const ACL* start, const std::vector<ApplyEntry>& entries,
               std::vector<BYTE>& acl);
