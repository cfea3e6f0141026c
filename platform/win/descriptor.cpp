/*
 * Reads a security descriptor out of caller memory into a value that owns copies of its parts,
 * writes such a value back as one self-relative block, and builds the Win32 descriptor calls on
 * both. Validation, length and conversion go through descriptor_read, which hands a self-relative
 * block to descriptor_parse and follows the pointers of an absolute one. The getters look straight
 * into the caller's descriptor and return pointers into it. The setters take only the absolute
 * form, change a copy of its header and write that back, so a call that fails leaves the
 * descriptor as it was.
 */
#include "descriptor.h"

#include "win/kernel.h"

namespace winplat {

namespace {

// These bits are stripped when a descriptor is read and set again from the value when it is
// written, so the control word can't disagree with the parts actually held.
constexpr WORD kDerivedBits = SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_SACL_PRESENT;
// What a self-relative descriptor whose length nobody gave us may span at most.
constexpr std::size_t kUnboundedSize = 0x7FFFFFFF;

// Checks first and copies second: sid_bytes runs only on a SID that passed sid_is_valid within the
// available bytes.
std::optional<Bytes> read_sid(const BYTE* sid, std::size_t available) {
    if (!sid_is_valid(sid, available)) return std::nullopt;
    return sid_bytes(sid);
}

std::optional<Bytes> read_acl(const BYTE* acl, std::size_t available) {
    if (!acl_is_valid(acl, available)) return std::nullopt;
    return Bytes(acl, acl + acl_size(acl));
}

// Rounds up to a multiple of four: 30 becomes 32, while 32 and 0 stay as they are.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

// The header is 20 bytes: revision at 0, control at 2, then 32-bit offsets to owner (4), group
// (8), SACL (12) and DACL (16), all counted from the start of the block.
std::optional<DescriptorValue> descriptor_parse(const BYTE* bytes, std::size_t size) {
    if (bytes == nullptr || size < kRelativeHeaderSize) return std::nullopt;
    if (bytes[0] != SECURITY_DESCRIPTOR_REVISION) return std::nullopt;
    WORD control = le_load16(bytes + 2);
    if (!(control & SE_SELF_RELATIVE)) return std::nullopt;
    DescriptorValue sd;
    sd.control = control & static_cast<WORD>(~kDerivedBits);
    // Returns false only for an unsound part. A zero offset means no part and succeeds with `out`
    // left empty.
    auto part = [&](std::size_t field, bool is_acl, std::optional<Bytes>& out) -> bool {
        DWORD offset = le_load32(bytes + field);
        if (offset == 0) return true;
        // A part may not overlap the header or start at or past the end. With size 80, offsets 20
        // to 79 pass; the check also keeps `size - offset` below from wrapping.
        if (offset < kRelativeHeaderSize || offset >= size) return false;
        out = is_acl ? read_acl(bytes + offset, size - offset)
                     : read_sid(bytes + offset, size - offset);
        return out.has_value();
    };
    // Owner and group have no present bit, so a zero offset alone says they are missing.
    if (!part(4, false, sd.owner) || !part(8, false, sd.group)) return std::nullopt;
    sd.sacl_present = (control & SE_SACL_PRESENT) != 0;
    // The offset is looked at only when the present bit is set. Bit set and offset zero gives
    // present with no bytes, which is the NULL ACL; the DACL below works the same way.
    if (sd.sacl_present && !part(12, true, sd.sacl)) return std::nullopt;
    sd.dacl_present = (control & SE_DACL_PRESENT) != 0;
    if (sd.dacl_present && !part(16, true, sd.dacl)) return std::nullopt;
    return sd;
}

std::optional<DescriptorValue> descriptor_read(PSECURITY_DESCRIPTOR sd) {
    if (sd == nullptr) return std::nullopt;
    const BYTE* bytes = static_cast<const BYTE*>(sd);
    if (bytes[0] != SECURITY_DESCRIPTOR_REVISION) return std::nullopt;
    WORD control = le_load16(bytes + 2);
    // No length comes with the pointer, so the parts are bounded only by the sizes they state
    // themselves and by this ceiling.
    if (control & SE_SELF_RELATIVE) return descriptor_parse(bytes, kUnboundedSize);
    SECURITY_DESCRIPTOR absolute;
    // Copied rather than cast, so the caller's pointer needs no particular alignment.
    std::memcpy(&absolute, sd, sizeof absolute);
    DescriptorValue value;
    value.control = control & static_cast<WORD>(~kDerivedBits);
    if (absolute.Owner != nullptr) {
        value.owner = read_sid(static_cast<const BYTE*>(absolute.Owner), kUnboundedSize);
        if (!value.owner) return std::nullopt;
    }
    if (absolute.Group != nullptr) {
        value.group = read_sid(static_cast<const BYTE*>(absolute.Group), kUnboundedSize);
        if (!value.group) return std::nullopt;
    }
    auto acl = [](PACL p) {
        return read_acl(reinterpret_cast<const BYTE*>(p),
                        acl_size(reinterpret_cast<const BYTE*>(p)));
    };
    value.sacl_present = (control & SE_SACL_PRESENT) != 0;
    // A present ACL with a NULL pointer is valid and stays without bytes, so a NULL DACL remains
    // distinct from an absent one.
    if (value.sacl_present && absolute.Sacl != nullptr) {
        value.sacl = acl(absolute.Sacl);
        if (!value.sacl) return std::nullopt;
    }
    value.dacl_present = (control & SE_DACL_PRESENT) != 0;
    if (value.dacl_present && absolute.Dacl != nullptr) {
        value.dacl = acl(absolute.Dacl);
        if (!value.dacl) return std::nullopt;
    }
    return value;
}

Bytes descriptor_serialize(const DescriptorValue& sd) {
    Bytes bytes(kRelativeHeaderSize);
    bytes[0] = SECURITY_DESCRIPTOR_REVISION;
    WORD control = static_cast<WORD>((sd.control & ~kDerivedBits) | SE_SELF_RELATIVE);
    if (sd.dacl_present) control |= SE_DACL_PRESENT;
    if (sd.sacl_present) control |= SE_SACL_PRESENT;
    le_store16(bytes.data() + 2, control);
    // The offset is stored before the part is appended, because the current size is where the part
    // will land. `bytes.data()` is fetched anew each time since growing the vector may move it.
    auto put = [&](std::size_t field, const std::optional<Bytes>& part) {
        // The offset stays zero for a missing part. For a NULL DACL the present bit set above is
        // then its only trace.
        if (!part) return;
        le_store32(bytes.data() + field, static_cast<DWORD>(bytes.size()));
        bytes.insert(bytes.end(), part->begin(), part->end());
        bytes.resize(align4(bytes.size()));
    };
    // This order fixes the layout. Without a SACL, a 30-byte DACL goes to 20 and is padded to 52,
    // a 12-byte owner goes to 52, a 16-byte group to 64, and the block is 80 bytes long.
    if (sd.sacl_present) put(12, sd.sacl);
    if (sd.dacl_present) put(16, sd.dacl);
    put(4, sd.owner);
    put(8, sd.group);
    return bytes;
}

}  // namespace winplat

using namespace winplat;

namespace {

// The absolute form of a descriptor the caller gave us, or nullopt (last error set) when it is
// self-relative or not a descriptor.
std::optional<SECURITY_DESCRIPTOR> absolute_of(PSECURITY_DESCRIPTOR sd) {
    if (sd == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    SECURITY_DESCRIPTOR absolute;
    std::memcpy(&absolute, sd, sizeof absolute);
    if (absolute.Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return std::nullopt;
    }
    if (absolute.Control & SE_SELF_RELATIVE) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return std::nullopt;
    }
    return absolute;
}

// Sets the owner or the group of an absolute descriptor and its defaulted flag.
BOOL set_sid_member(PSECURITY_DESCRIPTOR sd, PSID SECURITY_DESCRIPTOR::*member, WORD defaulted_flag,
                    PSID sid, BOOL defaulted) {
    std::optional<SECURITY_DESCRIPTOR> absolute = absolute_of(sd);
    if (!absolute) return FALSE;
    (*absolute).*member = sid;
    // Cleared first, so a flag left by an earlier call doesn't outlive a call that passes FALSE.
    // Only the SID's pointer is stored, so the SID must outlive the descriptor.
    absolute->Control &= static_cast<WORD>(~defaulted_flag);
    if (defaulted) absolute->Control |= defaulted_flag;
    std::memcpy(sd, &*absolute, sizeof *absolute);
    return TRUE;
}

// The order matters: part_of turns these values into header offsets, 4 + 4 * part, giving 4, 8, 12
// and 16.
enum class Part { owner, group, sacl, dacl };

// A part of a descriptor in either form, as a pointer into it (NULL when absent).
void* part_of(PSECURITY_DESCRIPTOR sd, Part part) {
    // Callers must have run check_revision first, as nothing is checked here. The ACL present bits
    // are not consulted either; that is left to the caller.
    BYTE* bytes = static_cast<BYTE*>(sd);
    if (le_load16(bytes + 2) & SE_SELF_RELATIVE) {
        DWORD offset = le_load32(bytes + 4 + 4 * static_cast<int>(part));
        return offset == 0 ? nullptr : bytes + offset;
    }
    SECURITY_DESCRIPTOR absolute;
    std::memcpy(&absolute, sd, sizeof absolute);
    switch (part) {
        case Part::owner:
            return absolute.Owner;
        case Part::group:
            return absolute.Group;
        case Part::sacl:
            return absolute.Sacl;
        case Part::dacl:
            return absolute.Dacl;
    }
    return nullptr;
}

// Reads just the first byte, which holds the revision in both forms, so it can run before the form
// is known.
bool check_revision(PSECURITY_DESCRIPTOR sd) {
    if (sd == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (static_cast<const BYTE*>(sd)[0] != SECURITY_DESCRIPTOR_REVISION)
        return fail(ERROR_UNKNOWN_REVISION);
    return true;
}

// Reads the owner or the group of a descriptor in either form, and its defaulted flag.
BOOL get_sid_member(PSECURITY_DESCRIPTOR sd, Part part, WORD defaulted_flag, PSID* sid,
                    LPBOOL defaulted) {
    if (sid == nullptr || defaulted == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (!check_revision(sd)) return FALSE;
    *sid = part_of(sd, part);
    *defaulted = (le_load16(static_cast<const BYTE*>(sd) + 2) & defaulted_flag) ? TRUE : FALSE;
    // A descriptor without an owner or group is still a success, with a NULL SID handed back.
    return TRUE;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd,
                                                                      DWORD revision) {
    if (sd == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (revision != SECURITY_DESCRIPTOR_REVISION) return fail(ERROR_UNKNOWN_REVISION);
    // All zero apart from the revision: no parts, no flags, and SE_SELF_RELATIVE clear, which
    // makes it absolute and so open to the setters.
    SECURITY_DESCRIPTOR absolute{};
    absolute.Revision = SECURITY_DESCRIPTOR_REVISION;
    std::memcpy(sd, &absolute, sizeof absolute);
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
    // Runs the full read, copying every part, and keeps only whether it succeeded.
    if (descriptor_read(sd)) return TRUE;
    return fail(ERROR_INVALID_SECURITY_DESCR);
}

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR sd) {
    std::optional<DescriptorValue> value = descriptor_read(sd);
    if (!value) return 0;
    bool relative = (le_load16(static_cast<const BYTE*>(sd) + 2) & SE_SELF_RELATIVE) != 0;
    // The length is the header of the given form plus each part rounded up to four, not the
    // distance to the last byte. A self-relative descriptor with parts of 12, 16 and 30 bytes
    // gives 20 + 12 + 16 + 32 = 80, the size descriptor_serialize would produce.
    std::size_t length = relative ? kRelativeHeaderSize : sizeof(SECURITY_DESCRIPTOR);
    for (const std::optional<Bytes>* part :
         {&value->owner, &value->group, &value->sacl, &value->dacl}) {
        if (*part) length += align4((*part)->size());
    }
    return static_cast<DWORD>(length);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorControl(
    PSECURITY_DESCRIPTOR sd, SECURITY_DESCRIPTOR_CONTROL* control, LPDWORD revision) {
    if (control == nullptr || revision == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (!check_revision(sd)) return FALSE;
    *revision = static_cast<const BYTE*>(sd)[0];
    *control = le_load16(static_cast<const BYTE*>(sd) + 2);
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd,
                                                                   LPBOOL dacl_present, PACL* dacl,
                                                                   LPBOOL dacl_defaulted) {
    if (dacl_present == nullptr || dacl == nullptr || dacl_defaulted == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (!check_revision(sd)) return FALSE;
    WORD control = le_load16(static_cast<const BYTE*>(sd) + 2);
    *dacl_present = (control & SE_DACL_PRESENT) ? TRUE : FALSE;
    // Without a DACL the other two outputs are left untouched, so callers must test
    // `*dacl_present` before using them. Present with a NULL pointer is the NULL DACL.
    if (*dacl_present) {
        *dacl = static_cast<PACL>(part_of(sd, Part::dacl));
        *dacl_defaulted = (control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    }
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd,
                                                                    PSID* owner,
                                                                    LPBOOL owner_defaulted) {
    return get_sid_member(sd, Part::owner, SE_OWNER_DEFAULTED, owner, owner_defaulted);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd,
                                                                    PSID* group,
                                                                    LPBOOL group_defaulted) {
    return get_sid_member(sd, Part::group, SE_GROUP_DEFAULTED, group, group_defaulted);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd,
                                                                   BOOL dacl_present, PACL dacl,
                                                                   BOOL dacl_defaulted) {
    std::optional<SECURITY_DESCRIPTOR> absolute = absolute_of(sd);
    if (!absolute) return FALSE;
    // Both flags start clear, so removing the DACL also drops the defaulted flag, whatever
    // `dacl_defaulted` says.
    absolute->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (dacl_present) {
        absolute->Control |= SE_DACL_PRESENT;
        // The pointer is stored as given, NULL included, and the ACL is not copied, so it must
        // stay alive as long as the descriptor uses it.
        absolute->Dacl = dacl;
        if (dacl_defaulted) absolute->Control |= SE_DACL_DEFAULTED;
    } else {
        absolute->Dacl = nullptr;
    }
    std::memcpy(sd, &*absolute, sizeof *absolute);
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd,
                                                                    PSID owner,
                                                                    BOOL owner_defaulted) {
    return set_sid_member(sd, &SECURITY_DESCRIPTOR::Owner, SE_OWNER_DEFAULTED, owner,
                          owner_defaulted);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd,
                                                                    PSID group,
                                                                    BOOL group_defaulted) {
    return set_sid_member(sd, &SECURITY_DESCRIPTOR::Group, SE_GROUP_DEFAULTED, group,
                          group_defaulted);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI MakeSelfRelativeSD(PSECURITY_DESCRIPTOR absolute_sd,
                                                            PSECURITY_DESCRIPTOR self_relative_sd,
                                                            LPDWORD buffer_length) {
    if (buffer_length == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (!check_revision(absolute_sd)) return FALSE;
    if (le_load16(static_cast<const BYTE*>(absolute_sd) + 2) & SE_SELF_RELATIVE) {
        return fail(ERROR_BAD_DESCRIPTOR_FORMAT);
    }
    // The parts are copied out here, so the finished block holds no pointers into the source
    // descriptor.
    std::optional<DescriptorValue> value = descriptor_read(absolute_sd);
    if (!value) return fail(ERROR_INVALID_SECURITY_DESCR);
    Bytes bytes = descriptor_serialize(*value);
    // Supports the usual two calls: the first, with no buffer or a short one, fails but reports
    // the size needed, and the second fills the buffer. On success `*buffer_length` is not
    // changed.
    if (self_relative_sd == nullptr || *buffer_length < bytes.size()) {
        *buffer_length = static_cast<DWORD>(bytes.size());
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(self_relative_sd, bytes.data(), bytes.size());
    return TRUE;
}
