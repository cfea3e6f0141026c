// Stored descriptors: any bytes in a file's user.ntsd attribute. A descriptor the platform reads
// must be sound by an independent reading of its offsets, must come back with its owner, group,
// DACL and control bits as the bytes hold them, and must be stored again as it was read: written
// back, its parts (and a SACL it had) stay byte for byte, and without a SACL the stored bytes are
// exactly the ones read, so a read and a write of a descriptor in NT's layout keeps its bytes.
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    const std::string file = m.T() + "/d";
    fuzz::WriteBytes(file, "");
    const fuzz::Bytes stored(data, data + size);
    if (!fuzz::Store(file, stored)) return 0;  // larger than an attribute holds

    constexpr SECURITY_INFORMATION kAll =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD read =
        GetNamedSecurityInfoA("T:\\d", SE_FILE_OBJECT, kAll, &owner, &group, &dacl, nullptr, &sd);
    FUZZ_CHECK(fuzz::StoredBytes(file) == stored, "a read changed the stored descriptor");
    if (read != ERROR_SUCCESS) return 0;

    const auto given = fuzz::TakeApart(stored);
    FUZZ_CHECK(given.has_value(), "an unsound descriptor was read: " + fuzz::Hex(stored));
    FUZZ_CHECK(IsValidSecurityDescriptor(const_cast<std::uint8_t*>(stored.data())),
               "read, but not valid by IsValidSecurityDescriptor");
    const auto* block = static_cast<const std::uint8_t*>(sd);
    const fuzz::Bytes returned(block, block + GetSecurityDescriptorLength(sd));
    const auto got = fuzz::TakeApart(returned);
    FUZZ_CHECK(got.has_value(), "the descriptor handed out is unsound");
    FUZZ_CHECK(got->owner == given->owner && got->group == given->group && got->dacl == given->dacl,
               "parts differ from the stored bytes: " + fuzz::Hex(returned));
    FUZZ_CHECK((got->control & ~SE_SACL_PRESENT) == (given->control & ~SE_SACL_PRESENT),
               "control bits differ");

    // Written back part by part, as a program that changes nothing would.
    SECURITY_INFORMATION parts = 0;
    if (owner) parts |= OWNER_SECURITY_INFORMATION;
    if (group) parts |= GROUP_SECURITY_INFORMATION;
    if (got->control & SE_DACL_PRESENT) parts |= DACL_SECURITY_INFORMATION;
    if (parts != 0) {
        std::string name = "T:\\d";
        const DWORD written =
            SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, parts, owner, group, dacl, nullptr);
        FUZZ_CHECK(written == ERROR_SUCCESS,
                   "a descriptor read cannot be written back: " + std::to_string(written));
        const auto again = fuzz::StoredBytes(file);
        FUZZ_CHECK(again.has_value(), "the descriptor is gone");
        const auto kept = fuzz::TakeApart(*again);
        FUZZ_CHECK(kept && kept->owner == given->owner && kept->group == given->group &&
                       kept->dacl == given->dacl && kept->sacl == given->sacl &&
                       kept->control == given->control,
                   "written back differently: " + fuzz::Hex(*again));
        if (!(given->control & SE_SACL_PRESENT))
            FUZZ_CHECK(*again == returned, "stored bytes differ from the ones read");
    }
    LocalFree(sd);
    return 0;
}
