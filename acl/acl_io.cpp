#include "acl_io.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD kAceHeader = 4;
constexpr DWORD kAceHeaderAndMask = 8;
constexpr DWORD kMaxAclSize = 0xFFFC;  // AclSize is 16 bits and stays DWORD-aligned

AclBlockAllocator g_blockAllocator = nullptr;

DWORD RecordSize(const AceRecord& ace) {
    return (ace.hasMask ? kAceHeaderAndMask : kAceHeader) +
           static_cast<DWORD>(ace.sid.size() + ace.extra.size());
}

}  // namespace

void SetAclBlockAllocatorForTesting(AclBlockAllocator allocator) { g_blockAllocator = allocator; }

PSID AceSid(void* ace) { return static_cast<BYTE*>(ace) + kAceHeaderAndMask; }

std::vector<BYTE> SidBytes(PSID sid) {
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

DWORD ReadAces(PACL acl, AceList& aces) {
    ACL_SIZE_INFORMATION info{};
    if (!GetAclInformation(acl, &info, sizeof info, AclSizeInformation)) return GetLastError();
    try {
        AceList read;
        read.reserve(info.AceCount);
        for (DWORD i = 0; i < info.AceCount; ++i) {
            void* ace = nullptr;
            if (!GetAce(acl, i, &ace)) return GetLastError();
            const auto* header = static_cast<const ACE_HEADER*>(ace);
            const auto* bytes = static_cast<const BYTE*>(ace);
            AceRecord record;
            record.type = header->AceType;
            record.flags = header->AceFlags;
            if (header->AceSize >= kAceHeaderAndMask) {
                std::memcpy(&record.mask, bytes + 4, sizeof record.mask);
                const BYTE* body = bytes + kAceHeaderAndMask;
                const DWORD bodySize = header->AceSize - kAceHeaderAndMask;
                // A SID is 8 bytes plus 4 per sub-authority (byte 1 counts them).
                const DWORD sidSize = bodySize >= 8 ? 8 + 4 * DWORD{body[1]} : bodySize + 1;
                if (sidSize <= bodySize) {
                    record.sid.assign(body, body + sidSize);
                    record.extra.assign(body + sidSize, body + bodySize);
                } else {
                    record.extra.assign(body, body + bodySize);
                }
            } else {
                record.hasMask = false;
                if (header->AceSize > kAceHeader)
                    record.extra.assign(bytes + kAceHeader, bytes + header->AceSize);
            }
            read.push_back(std::move(record));
        }
        aces = std::move(read);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
}

DWORD BuildAcl(const AceList& aces, BYTE revision, LocalAcl& out) {
    DWORD size = sizeof(ACL);
    DWORD largest = 0;
    for (const AceRecord& ace : aces) {
        const DWORD aceSize = RecordSize(ace);
        if (aceSize > 0xFFFF) return ERROR_ALLOTTED_SPACE_EXCEEDED;
        size += aceSize;
        if (size > kMaxAclSize) return ERROR_ALLOTTED_SPACE_EXCEEDED;
        largest = aceSize > largest ? aceSize : largest;
    }
    LocalAcl acl;
    acl.reset(g_blockAllocator ? g_blockAllocator(LMEM_FIXED, size) : LocalAlloc(LMEM_FIXED, size));
    if (!acl.get()) return ERROR_NOT_ENOUGH_MEMORY;
    if (!InitializeAcl(acl.get(), size, revision ? revision : ACL_REVISION)) return GetLastError();

    std::vector<BYTE> buffer;
    try {
        buffer.resize(largest);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    for (const AceRecord& ace : aces) {
        const DWORD aceSize = RecordSize(ace);
        ACE_HEADER header{ace.type, ace.flags, static_cast<WORD>(aceSize)};
        std::memcpy(buffer.data(), &header, sizeof header);
        BYTE* body = buffer.data() + kAceHeader;
        if (ace.hasMask) {
            std::memcpy(body, &ace.mask, sizeof ace.mask);
            body += sizeof ace.mask;
        }
        if (!ace.sid.empty()) std::memcpy(body, ace.sid.data(), ace.sid.size());
        if (!ace.extra.empty())
            std::memcpy(body + ace.sid.size(), ace.extra.data(), ace.extra.size());
        if (!AddAce(acl.get(), revision ? revision : ACL_REVISION, MAXDWORD, buffer.data(),
                    aceSize))
            return GetLastError();
    }
    out = std::move(acl);
    return ERROR_SUCCESS;
}
