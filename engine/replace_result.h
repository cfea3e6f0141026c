// The access list a replace leaves on an item: the snapshot's entries written one after another
// to an empty list, each as the access-list control writes an account's rights. Computed without
// touching the item, so that an item already holding exactly these bytes needs no change.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

struct ReplaceEntry {
    std::vector<BYTE> sid;   // the account's SID in the NT binary layout
    std::uint32_t code = 0;  // its rights code, both halves
};

// The list's bytes (revision 2, as the control writes to an emptied list); false when it would
// not fit an access list.
bool ReplaceResultAcl(bool IsDir, const std::vector<ReplaceEntry>& entries, std::vector<BYTE>& acl);
