// Test helpers: SIDs and ACLs written as text, and access lists read back as plain values, so that
// tables of cases can say what goes in and what must come out.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "win/kernel.h"
#include "win/security.h"

namespace sectest {

using Bytes = std::vector<BYTE>;

// The SID of "S-1-..." (or an alias such as "WD") as bytes; empty when it does not parse.
inline Bytes Sid(const std::string& text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text.c_str(), &sid)) return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    Bytes out(bytes, bytes + GetLengthSid(sid));
    LocalFree(sid);
    return out;
}

inline std::string SidText(const void* sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(const_cast<void*>(sid), &text)) return "<invalid>";
    std::string out = text;
    LocalFree(text);
    return out;
}

// One ACE as the tables write it.
struct Ace {
    int type;
    int flags;
    DWORD mask;
    std::string sid;
    bool operator==(const Ace&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Ace& ace) {
    return os << "{type " << ace.type << ", flags " << ace.flags << ", mask 0x" << std::hex
              << ace.mask << std::dec << ", " << ace.sid << "}";
}

// An ACL buffer of exactly the ACEs given (plus `spare` free bytes), built with the NT calls.
inline Bytes MakeAcl(const std::vector<Ace>& aces, DWORD spare = 0) {
    DWORD size = 8 + spare;
    for (const Ace& ace : aces) size += 8 + static_cast<DWORD>(Sid(ace.sid).size());
    Bytes acl(size);
    EXPECT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), size, ACL_REVISION));
    for (const Ace& ace : aces) {
        Bytes sid = Sid(ace.sid);
        BOOL ok = ace.type == ACCESS_DENIED_ACE_TYPE
                      ? AddAccessDeniedAceEx(reinterpret_cast<PACL>(acl.data()), ACL_REVISION,
                                             ace.flags, ace.mask, sid.data())
                      : AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl.data()), ACL_REVISION,
                                              ace.flags, ace.mask, sid.data());
        EXPECT_TRUE(ok) << ace;
    }
    return acl;
}

// Every ACE of an ACL, read through GetAclInformation and GetAce.
inline std::vector<Ace> ReadAcl(PACL acl) {
    std::vector<Ace> out;
    ACL_SIZE_INFORMATION info{};
    if (!GetAclInformation(acl, &info, sizeof info, AclSizeInformation)) {
        ADD_FAILURE() << "GetAclInformation failed, error " << GetLastError();
        return out;
    }
    for (DWORD i = 0; i < info.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) {
            ADD_FAILURE() << "GetAce " << i << " failed";
            continue;
        }
        const BYTE* bytes = static_cast<const BYTE*>(ace);
        DWORD mask;
        std::memcpy(&mask, bytes + 4, 4);
        out.push_back({bytes[0], bytes[1], mask, SidText(bytes + 8)});
    }
    return out;
}

inline std::vector<Ace> ReadAcl(Bytes& acl) { return ReadAcl(reinterpret_cast<PACL>(acl.data())); }

// A LocalAlloc block released at the end of the scope.
struct LocalBlock {
    void* p = nullptr;
    LocalBlock() = default;
    explicit LocalBlock(void* block) : p(block) {}
    LocalBlock(const LocalBlock&) = delete;
    LocalBlock& operator=(const LocalBlock&) = delete;
    ~LocalBlock() { LocalFree(p); }
};

}  // namespace sectest
