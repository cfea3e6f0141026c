/*
 * Converts access lists between the readable Ace records and the binary form the security API
 * takes. WriteDacl builds an ACL from SidBytes results and stores it under the NT path; ReadDacl
 * fetches one and turns each SID back into text with SidText. StoredDescriptor goes round that API
 * and reads the attribute through the Linux path.
 */
#include "support/dacl_text.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <ostream>

#include "win/kernel.h"

namespace testsupport {

// The BYTE fields are cast to int because a stream would print them as characters. std::hex stays
// in force on a stream, so std::dec restores it before the next value.
std::ostream& operator<<(std::ostream& out, const Ace& ace) {
    return out << "{" << int(ace.type) << ", " << int(ace.flags) << ", 0x" << std::hex << ace.mask
               << std::dec << ", " << ace.sid << "}";
}

std::vector<BYTE> SidBytes(const std::string& text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text.c_str(), &sid)) {
        ADD_FAILURE() << "bad SID " << text;
        return {};
    }
    const auto* b = static_cast<const BYTE*>(sid);
    // The API allocated the SID, so its bytes are copied out before LocalFree releases it.
    std::vector<BYTE> bytes(b, b + GetLengthSid(sid));
    LocalFree(sid);
    return bytes;
}

std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string out = text;
    LocalFree(text);
    return out;
}

DWORD WriteDacl(const std::string& ntPath, const std::vector<Ace>& aces) {
    // The size must be known before InitializeAcl. Each ACE takes 8 bytes (header and mask) plus
    // its SID: one ACE for S-1-1-0, whose SID is 12 bytes, gives 8 + 8 + 12 = 28.
    DWORD size = sizeof(ACL);
    std::vector<std::vector<BYTE>> sids;
    for (const Ace& ace : aces) {
        sids.push_back(SidBytes(ace.sid));
        size += 8 + static_cast<DWORD>(sids.back().size());
    }
    std::vector<BYTE> acl(size);
    auto* p = reinterpret_cast<PACL>(acl.data());
    EXPECT_TRUE(InitializeAcl(p, size, ACL_REVISION));
    for (std::size_t i = 0; i < aces.size(); ++i) {
        const Ace& a = aces[i];
        // A type other than denied is written as an allowed ACE.
        const BOOL ok =
            a.type == ACCESS_DENIED_ACE_TYPE
                ? AddAccessDeniedAceEx(p, ACL_REVISION, a.flags, a.mask, sids[i].data())
                : AddAccessAllowedAceEx(p, ACL_REVISION, a.flags, a.mask, sids[i].data());
        EXPECT_TRUE(ok) << "ACE " << i << " error " << GetLastError();
    }
    return SetNamedSecurityInfoA(const_cast<char*>(ntPath.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, p, nullptr);
}

std::vector<Ace> ReadDacl(const std::string& ntPath, DWORD* error, bool* isNull,
                          SE_OBJECT_TYPE type) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD err = GetNamedSecurityInfoA(ntPath.c_str(), type, DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, &dacl, nullptr, &sd);
    if (error) *error = err;
    std::vector<Ace> aces;
    if (err != ERROR_SUCCESS) return aces;
    // Set on success alone; after an error the caller's value is left as it was.
    if (isNull) *isNull = dacl == nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) break;
        auto* a = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        aces.push_back(Ace{a->Header.AceType, a->Header.AceFlags, a->Mask, SidText(&a->SidStart)});
    }
    // dacl points into sd, so sd is freed last and dacl is not freed separately.
    LocalFree(sd);
    return aces;
}

std::string StoredDescriptor(const std::string& linuxPath) {
    std::string value(65536, '\0');
    const ssize_t n = getxattr(linuxPath.c_str(), "user.ntsd", value.data(), value.size());
    if (n < 0) return {};
    value.resize(static_cast<std::size_t>(n));
    return value;
}

}  // namespace testsupport
