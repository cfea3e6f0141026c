// Domain controllers, workstation facts, logged-on users and the buffers the calls hand out.
#include <cstdlib>

#include "machine/accounts.h"
#include "machine/logons.h"
#include "netapi_support.h"
#include "win/kernel.h"
#include "win/netapi.h"

using namespace winplat::net;

namespace {

// A computer in no domain belongs to the workgroup NT names by default.
constexpr std::string_view kWorkgroup = "WORKGROUP";

// The system's version as GetVersionEx reads it; 0.0 when it cannot be read.
void KernelVersion(DWORD& major, DWORD& minor) {
    OSVERSIONINFOA info{};
    // GetVersionExA uses this size to tell which form of the structure it was given and fails if
    // it is not set beforehand.
    info.dwOSVersionInfoSize = sizeof info;
    const bool known = GetVersionExA(&info) != FALSE;
    major = known ? info.dwMajorVersion : 0;
    minor = known ? info.dwMinorVersion : 0;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetApiBufferFree(LPVOID buffer) {
    // Pairs with the calloc in PackRecords and NetGetDCName. Records and their strings share one
    // block, so a single free releases them all, and null, as an empty enumeration leaves it, is
    // accepted.
    std::free(buffer);
    return NERR_Success;
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetGetDCName(LPCWSTR servername,
                                                                LPCWSTR domainname,
                                                                LPBYTE* bufptr) {
    if (bufptr == nullptr) return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        std::optional<machine::Domain> domain;
        // Without a domain name the question is about the server's own domain. A computer in no
        // domain leaves `domain` empty and ends in NERR_DCNotFound, just like an unknown domain
        // name.
        if (IsEmpty(domainname)) {
            if (server.computer.domain) domain = machine::DomainById(*server.computer.domain);
        } else {
            domain = machine::FindDomain(ToUtf8(domainname));
        }
        if (!domain) return NERR_DCNotFound;
        const auto controller = machine::ComputerById(domain->controller);
        if (!controller) return NERR_DCNotFound;
        // The result is a bare string without a record, so PackRecords does not apply and its two
        // passes are done by hand. For a controller DC1 the text \\DC1 takes 12 bytes with its
        // terminator, is padded to 16, and 24 are allocated.
        Packer measure;
        const std::string name = "\\\\" + controller->name;
        measure.str(name);
        auto* block = static_cast<std::byte*>(std::calloc(1, measure.used() + 8));
        if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
        // This must be the first piece written, since the start of the block is what the caller
        // receives as the string.
        Packer(block).str(name);
        *bufptr = reinterpret_cast<LPBYTE>(block);
        return NERR_Success;
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetWkstaGetInfo(LPCWSTR servername, DWORD level,
                                                                   LPBYTE* bufptr) {
    if (bufptr == nullptr) return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    if (level != 100) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        // The workgroup name also remains when the computer has a domain id but the lookup finds
        // no domain for it.
        std::string langroup(kWorkgroup);
        if (server.computer.domain) {
            if (const auto domain = machine::DomainById(*server.computer.domain))
                langroup = domain->name;
        }
        DWORD major = 0;
        DWORD minor = 0;
        // Read before packing because the fill function runs twice.
        KernelVersion(major, minor);
        return PackRecord<WKSTA_INFO_100>(bufptr, [&](Packer& p, WKSTA_INFO_100& r) {
            r.wki100_platform_id = PLATFORM_ID_NT;
            r.wki100_computername = p.str(server.computer.name);
            r.wki100_langroup = p.str(langroup);
            r.wki100_ver_major = major;
            r.wki100_ver_minor = minor;
        });
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetWkstaUserEnum(LPCWSTR servername,
                                                                    DWORD level, LPBYTE* bufptr,
                                                                    DWORD prefmaxlen,
                                                                    LPDWORD entriesread,
                                                                    LPDWORD totalentries,
                                                                    LPDWORD resumehandle) {
    if (const NET_API_STATUS s = StartEnumeration(bufptr, entriesread, totalentries)) return s;
    if (level != 0) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        const std::size_t offset = ResumeOffset(resumehandle);
        // The limit is the number of entries that could fit at their smallest, plus one. With
        // 8-byte records and a prefmaxlen of 64 that is 64 / 16 + 1 = 5.
        const std::size_t limit = FetchLimit<WKSTA_USER_INFO_0>(prefmaxlen);
        // Asks for one entry beyond the limit, only to learn whether more follow. kAll is passed
        // on unchanged, because adding one to it would no longer mean "everything".
        const std::vector<std::string> users = machine::Logons(
            server.computer.id, offset, limit == machine::kAll ? limit : limit + 1);
        const bool more = limit != machine::kAll && users.size() > limit;
        const std::function<void(Packer&, WKSTA_USER_INFO_0&, std::size_t)> fill =
            [&](Packer& p, WKSTA_USER_INFO_0& r, std::size_t i) { r.wkui0_username = p.str(users[i]); };
        std::size_t taken = 0;
        // The extra entry is held back from packing: with a limit of 5 and 6 names read, 5 are
        // offered and `more` makes the result ERROR_MORE_DATA even if all 5 fit.
        const NET_API_STATUS status = PackRound<WKSTA_USER_INFO_0>(
            more ? limit : users.size(), more, prefmaxlen, fill, bufptr, entriesread, taken);
        *totalentries = static_cast<DWORD>(users.size());
        // The handle counts from the start of the whole list, hence the offset: a round that began
        // at 10 and took 3 leaves 13. Once nothing remains it returns to 0, so the next call
        // starts over.
        if (resumehandle != nullptr)
            *resumehandle = status == ERROR_MORE_DATA ? static_cast<DWORD>(offset + taken) : 0;
        return status;
    });
}
