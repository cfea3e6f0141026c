// The control's writes on arbitrary stored descriptors. Loading an object never changes its
// descriptor; a write (AddItem, a Rights put, DeleteItem) that fails leaves it as it was; a write
// that succeeds keeps the owner, the group, the SACL, the control bits and every ACE that is not
// one of the changed account's byte for byte and in their order.
//
// Input: byte 0 picks the call and the object's kind, byte 1 the entry or account, bytes 2-5 the
// rights code; the rest is the stored descriptor.
#include <memory>

#include "engine/acl_lib_tlb.h"
#include "fuzz_machine.h"
#include "win/kernel.h"

namespace {

std::vector<fuzz::Bytes> OtherAces(const fuzz::Parts& sd, const fuzz::Bytes& sid) {
    std::vector<fuzz::Bytes> out;
    if (!sd.dacl) return out;
    const auto aces = fuzz::Aces(*sd.dacl);
    if (!aces) return out;
    for (const fuzz::Bytes& ace : *aces) {
        if (fuzz::AceSid(ace) != sid) out.push_back(ace);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    m.RegisterControl();
    static auto* acl = new TAccessList();
    if (size < 6) return 0;
    const int call = data[0] % 3;
    const bool is_dir = (data[0] & 0x80) != 0;
    const std::uint8_t pick = data[1];
    std::int32_t rights = 0;
    std::memcpy(&rights, data + 2, 4);
    const fuzz::Bytes before(data + 6, data + size);
    const auto parts = fuzz::TakeApart(before);
    if (!parts) return 0;

    const std::string object = m.T() + "/obj";
    fuzz::EmptyFolder(m.T());
    if (is_dir) {
        ::mkdir(object.c_str(), 0755);
    } else {
        fuzz::WriteBytes(object, "x");
    }
    if (!fuzz::Store(object, before)) return 0;

    try {
        acl->SetPathName(u"T:\\obj", is_dir);
    } catch (const EOleSysError& e) {
        FUZZ_CHECK(fuzz::StoredBytes(object) == before, "a failed load changed the descriptor");
        if (AclErrorNumber(e) != 1005) return 0;  // read, but not wholly decoded: still usable
    }
    FUZZ_CHECK(fuzz::StoredBytes(object) == before, "loading changed the descriptor");

    static const char* const kAccounts[] = {"VM\\alice", "VM\\bob", "VM\\staff", "Everyone"};
    std::optional<fuzz::Bytes> sid;
    try {
        const int count = acl->Count();
        if (call == 0) {
            const std::string name = kAccounts[pick % 4];
            sid = fuzz::SidOf(name);
            if (!sid) fuzz::Fail("no SID for " + name);
            acl->AddItem(winplat::Utf8ToUtf16(name), rights);
        } else {
            if (count <= 0) return 0;
            const auto index = static_cast<std::int16_t>(pick % count);
            sid = fuzz::SidOf(winplat::Utf16ToUtf8(acl->GetNames(index)));
            if (!sid) return 0;  // an entry whose account cannot be told
            if (call == 1) {
                acl->SetRights(index, rights);
            } else {
                acl->DeleteItem(index);
            }
        }
    } catch (const EOleSysError&) {
        // A failure after the write (the reload) may keep it; the properties below hold then.
    }

    const auto after_bytes = fuzz::StoredBytes(object);
    FUZZ_CHECK(after_bytes.has_value(), "the descriptor is gone");
    if (*after_bytes == before) return 0;
    FUZZ_CHECK(sid.has_value(), "a write without a changed account");
    const auto after = fuzz::TakeApart(*after_bytes);
    FUZZ_CHECK(after.has_value(),
               "the control wrote an unsound descriptor: " + fuzz::Hex(*after_bytes));
    FUZZ_CHECK(after->owner == parts->owner, "the owner changed");
    FUZZ_CHECK(after->group == parts->group, "the group changed");
    FUZZ_CHECK(after->sacl == parts->sacl, "the SACL changed");
    FUZZ_CHECK((after->control & ~SE_DACL_PRESENT) == (parts->control & ~SE_DACL_PRESENT),
               "the control bits changed");
    // Without a DACL (none, or a NULL one) everyone has full access, which the control writes
    // out as an entry of Everyone: there were no entries to keep.
    if (!parts->dacl) return 0;
    const auto kept = OtherAces(*after, *sid), was = OtherAces(*parts, *sid);
    if (kept != was) {
        std::string text = "other accounts' entries changed:\n  before";
        for (const auto& a : was) text += " " + fuzz::Hex(a);
        text += "\n  after ";
        for (const auto& a : kept) text += " " + fuzz::Hex(a);
        fuzz::Fail(text);
    }
    return 0;
}
