// Access lists of real files in readable form, for tests that check what the control, the
// snapshot worker or Imprint stored: each ACE as type, flags, mask and the SID as "S-1-...".
//
// WriteDacl and ReadDacl go through the platform's Set/GetNamedSecurityInfoA, so a test sees
// exactly what is stored in the file's user.ntsd attribute; StoredDescriptor gives that
// attribute's raw bytes. Failures of the calls are returned as their error codes; a SID text
// that does not parse is a test failure.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "win/security.h"

namespace testsupport {

struct Ace {
    BYTE type;   // ACCESS_ALLOWED_ACE_TYPE or ACCESS_DENIED_ACE_TYPE
    BYTE flags;  // inheritance flags
    DWORD mask;
    std::string sid;
    friend bool operator==(const Ace&, const Ace&) = default;
};
std::ostream& operator<<(std::ostream& out, const Ace& ace);

std::vector<BYTE> SidBytes(const std::string& text);
std::string SidText(PSID sid);  // "?" for what is no SID

// Replaces the file's DACL by exactly these ACEs, in order.
DWORD WriteDacl(const std::string& ntPath, const std::vector<Ace>& aces);
// The object's DACL; empty with *error set when it cannot be read, and *isNull tells a null DACL
// from an empty one.
std::vector<Ace> ReadDacl(const std::string& ntPath, DWORD* error = nullptr, bool* isNull = nullptr,
                          SE_OBJECT_TYPE type = SE_FILE_OBJECT);
// The stored attribute's bytes (empty when the file has none).
std::string StoredDescriptor(const std::string& linuxPath);

}  // namespace testsupport
