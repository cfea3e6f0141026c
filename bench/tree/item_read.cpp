/*
 * Reads a file's DACL and resolves each ACE's SID to an account name, counting the ones that
 * succeed, with a companion that changes directory data between runs.
 */
#include "item_read.h"

#include "machine/accounts.h"
#include "win/kernel.h"
#include "win/security.h"

namespace benchtree {

int ReadAndNameAces(const std::string& nt_path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(nt_path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
        return -1;
    }
    ACL_SIZE_INFORMATION info{};
    GetAclInformation(dacl, &info, sizeof info, AclSizeInformation);
    int named = 0;
    for (DWORD i = 0; i < info.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        char name[256], domain[256];
        DWORD name_size = sizeof name, domain_size = sizeof domain;
        SID_NAME_USE use;
        // The SID follows the 4-byte ACE header and the 4-byte access mask, hence offset 8.
        if (LookupAccountSidA(nullptr, static_cast<BYTE*>(ace) + 8, name, &name_size, domain,
                              &domain_size, &use)) {
            ++named;
        }
    }
    // The DACL points into this block, so it is freed only after the loop.
    LocalFree(sd);
    return named;
}

void MakeLookupsStale(int& flip) {
    // Alternating the text makes each call a real change: flip 0 writes "b", 1 writes "a".
    machine::SetGroupComment(machine::AccountRealm(machine::LocalComputer()),
                             machine::GroupKind::local, "Users", (flip++ % 2) ? "a" : "b");
}

}  // namespace benchtree
