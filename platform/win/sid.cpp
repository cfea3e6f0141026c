/*
 * Builds, checks, compares, parses and prints Windows security identifiers, and exports the Win32
 * SID calls on top of those helpers. A SID is a packed byte block: revision, sub-authority count,
 * six authority bytes with the highest first, then the sub-authorities as little-endian 32-bit
 * numbers. The helpers assemble it in a Bytes buffer, and the exported calls copy the result into
 * a caller's buffer or a LocalAlloc block that the caller frees. sid_length is the gate for raw
 * pointers: several helpers use the count byte unchecked, so it has to be called first.
 */
#include "sid.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "win/kernel.h"

namespace winplat {

// Returns 0 for null, a wrong revision or more than 15 sub-authorities, so 0 doubles as "invalid".
// S-1-5-32-544 has two sub-authorities and takes 8 + 4 * 2 = 16 bytes. The size of the memory
// behind the pointer is not known here.
std::size_t sid_length(const BYTE* sid) {
    if (sid == nullptr || sid[0] != SID_REVISION || sid[1] > SID_MAX_SUB_AUTHORITIES) return 0;
    return 8 + 4 * static_cast<std::size_t>(sid[1]);
}

// For a SID inside a buffer of known size. The test for 8 bytes comes first so that the header can
// be read, then the length claimed by the count must fit as well.
bool sid_is_valid(const BYTE* sid, std::size_t available) {
    if (sid == nullptr || available < 8) return false;
    std::size_t length = sid_length(sid);
    return length != 0 && length <= available;
}

// An invalid SID equals nothing, not even itself. Equal lengths are established before memcmp, so
// neither side is read past its end.
bool sid_equal(const BYTE* a, const BYTE* b) {
    std::size_t length = sid_length(a);
    return length != 0 && length == sid_length(b) && std::memcmp(a, b, length) == 0;
}

// The SID must already have passed sid_length, since the count byte drives the loop.
std::string sid_to_string(const BYTE* sid) {
    std::uint64_t authority = 0;
    for (int i = 0; i < 6; ++i) authority = (authority << 8) | sid[2 + i];
    char buffer[32];
    std::string text = "S-1-";
    // An authority that needs more than 32 bits is written as 0x and twelve hex digits, a smaller
    // one in decimal. sid_parse accepts the same two forms, so the text can be read back.
    if (authority >> 32) {
        std::snprintf(buffer, sizeof buffer, "0x%012llX",
                      static_cast<unsigned long long>(authority));
    } else {
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(authority));
    }
    text += buffer;
    for (BYTE i = 0; i < sid[1]; ++i) {
        text += '-';
        text += std::to_string(le_load32(sid + 8 + 4 * i));
    }
    return text;
}

namespace {

// Authorities are stored with the highest byte first, so the value sits in the last byte.
constexpr BYTE kWorld[6] = {0, 0, 0, 0, 0, 1};
constexpr BYTE kCreator[6] = {0, 0, 0, 0, 0, 3};
constexpr BYTE kNt[6] = {0, 0, 0, 0, 0, 5};

// Only the first count entries of sub are used. letters must be upper case, because sid_parse
// raises its input before comparing.
struct Alias {
    const char* letters;
    const BYTE* authority;
    DWORD sub[2];
    int count;
};

// The aliases of the SIDs that have no domain part; the domain-relative ones (DA, DU...) would
// need to know which domain is meant, and nothing of ours writes them.
constexpr Alias kAliases[] = {
    {"WD", kWorld, {0, 0}, 1},
    {"CO", kCreator, {0, 0}, 1},
    {"CG", kCreator, {1, 0}, 1},
    {"NU", kNt, {SECURITY_NETWORK_RID, 0}, 1},
    {"IU", kNt, {SECURITY_INTERACTIVE_RID, 0}, 1},
    {"SU", kNt, {SECURITY_SERVICE_RID, 0}, 1},
    {"AN", kNt, {SECURITY_ANONYMOUS_LOGON_RID, 0}, 1},
    {"AU", kNt, {SECURITY_AUTHENTICATED_USER_RID, 0}, 1},
    {"SY", kNt, {SECURITY_LOCAL_SYSTEM_RID, 0}, 1},
    {"BA", kNt, {32, DOMAIN_ALIAS_RID_ADMINS}, 2},
    {"BU", kNt, {32, DOMAIN_ALIAS_RID_USERS}, 2},
    {"BG", kNt, {32, DOMAIN_ALIAS_RID_GUESTS}, 2},
    {"PU", kNt, {32, DOMAIN_ALIAS_RID_POWER_USERS}, 2},
    {"AO", kNt, {32, DOMAIN_ALIAS_RID_ACCOUNT_OPS}, 2},
    {"SO", kNt, {32, DOMAIN_ALIAS_RID_SYSTEM_OPS}, 2},
    {"PO", kNt, {32, DOMAIN_ALIAS_RID_PRINT_OPS}, 2},
    {"BO", kNt, {32, DOMAIN_ALIAS_RID_BACKUP_OPS}, 2},
    {"RE", kNt, {32, DOMAIN_ALIAS_RID_REPLICATOR}, 2},
};

// The whole text has to be consumed. from_chars takes no white space, plus sign or 0x prefix, and
// no minus for an unsigned type, so such input fails. value may already be overwritten when the
// result is above max.
bool parse_number(std::string_view text, int base, std::uint64_t max, std::uint64_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end && value <= max;
}

}  // namespace

std::optional<Bytes> sid_parse(std::string_view text) {
    // Two characters can only be an alias, in either case, because the numeric form needs at least
    // four. An unknown pair fails without trying the other form.
    if (text.size() == 2) {
        for (const Alias& alias : kAliases) {
            if (std::toupper(static_cast<unsigned char>(text[0])) == alias.letters[0] &&
                std::toupper(static_cast<unsigned char>(text[1])) == alias.letters[1]) {
                Bytes sid(8 + 4 * alias.count);
                sid[0] = SID_REVISION;
                sid[1] = static_cast<BYTE>(alias.count);
                std::memcpy(sid.data() + 2, alias.authority, 6);
                for (int i = 0; i < alias.count; ++i)
                    le_store32(sid.data() + 8 + 4 * i, alias.sub[i]);
                return sid;
            }
        }
        return std::nullopt;
    }
    if (text.size() < 4 || (text[0] != 'S' && text[0] != 's') || text[1] != '-')
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 2;
    while (true) {
        std::size_t dash = text.find('-', start);
        // With no further dash, npos as the length takes the rest of the text. "S-1-5-32-544"
        // splits into 1, 5, 32 and 544. Two dashes in a row leave an empty part, which
        // parse_number rejects.
        parts.push_back(text.substr(start, dash == std::string_view::npos ? dash : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // Revision, authority, then at most 15 sub-authorities.
    if (parts.size() < 2 || parts.size() > 2 + SID_MAX_SUB_AUTHORITIES) return std::nullopt;
    std::uint64_t revision = 0;
    if (!parse_number(parts[0], 10, 255, revision) || revision != SID_REVISION) return std::nullopt;
    std::uint64_t authority = 0;
    std::string_view auth = parts[1];
    // Hex reaches the full 48 bits of the field, decimal stops at 32. A bare "0x" is too short for
    // the hex branch and fails as decimal.
    bool ok = auth.size() > 2 && auth[0] == '0' && (auth[1] == 'x' || auth[1] == 'X')
                  ? parse_number(auth.substr(2), 16, 0xFFFFFFFFFFFFull, authority)
                  : parse_number(auth, 10, 0xFFFFFFFFull, authority);
    if (!ok) return std::nullopt;
    // parts also holds revision and authority, hence the minus 2. "S-1-5" is accepted and gives 8
    // bytes with no sub-authorities.
    Bytes sid(8 + 4 * (parts.size() - 2));
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(parts.size() - 2);
    // Writes the highest byte first: authority 5 gives five zero bytes and then 5 in sid[7].
    for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
    for (std::size_t i = 2; i < parts.size(); ++i) {
        std::uint64_t sub = 0;
        if (!parse_number(parts[i], 10, 0xFFFFFFFFull, sub)) return std::nullopt;
        le_store32(sid.data() + 8 + 4 * (i - 2), static_cast<DWORD>(sub));
    }
    return sid;
}

// Does not check the count, so callers must pass at most 15 sub-authorities for the result to be
// valid.
Bytes sid_make(const BYTE (&authority)[6], std::initializer_list<DWORD> sub_authorities) {
    Bytes sid(8 + 4 * sub_authorities.size());
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(sub_authorities.size());
    std::memcpy(sid.data() + 2, authority, 6);
    std::size_t i = 0;
    for (DWORD sub : sub_authorities) le_store32(sid.data() + 8 + 4 * i++, sub);
    return sid;
}

// domain must be a valid SID with fewer than 15 sub-authorities. The count byte has to grow with
// the buffer, or sid_length would ignore the new entry.
Bytes sid_append_rid(const Bytes& domain, DWORD rid) {
    Bytes sid = domain;
    sid.resize(sid.size() + 4);
    le_store32(sid.data() + sid.size() - 4, rid);
    sid[1] = static_cast<BYTE>(sid[1] + 1);
    return sid;
}

// Reads the last sub-authority, so the SID needs at least one; with a count of 0 the offset would
// be 4, inside the authority bytes.
DWORD sid_rid(const BYTE* sid) { return le_load32(sid + 8 + 4 * (sid[1] - 1)); }

// The reverse of sid_append_rid: drops the last four bytes and lowers the count, so S-1-5-32-544
// becomes S-1-5-32. The SID must be valid and have at least one sub-authority.
Bytes sid_domain_part(const BYTE* sid) {
    Bytes domain(sid, sid + sid_length(sid) - 4);
    domain[1] = static_cast<BYTE>(domain[1] - 1);
    return domain;
}

// Uses LocalAlloc because callers of the exported functions release the block with LocalFree or
// FreeSid. On failure the last error is already set, so they need only return FALSE.
void* local_copy(const void* data, std::size_t size) {
    void* block = LocalAlloc(LMEM_FIXED, size);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (size != 0) std::memcpy(block, data, size);
    return block;
}

}  // namespace winplat

using namespace winplat;

namespace {
const BYTE* as_bytes(PSID sid) { return static_cast<const BYTE*>(sid); }
}  // namespace

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI IsValidSid(PSID sid) {
    return sid_length(as_bytes(sid)) != 0 ? TRUE : FALSE;
}

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLengthSid(PSID sid) {
    return static_cast<DWORD>(sid_length(as_bytes(sid)));
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI EqualSid(PSID sid1, PSID sid2) {
    if (!sid_length(as_bytes(sid1)) || !sid_length(as_bytes(sid2))) return fail(ERROR_INVALID_SID);
    // Both unequal and invalid SIDs return FALSE; clearing the last error lets the caller tell a
    // plain difference from ERROR_INVALID_SID.
    SetLastError(ERROR_SUCCESS);
    return sid_equal(as_bytes(sid1), as_bytes(sid2)) ? TRUE : FALSE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI CopySid(DWORD destination_length, PSID destination,
                                                 PSID source) {
    std::size_t length = sid_length(as_bytes(source));
    if (length == 0) return fail(ERROR_INVALID_SID);
    if (destination_length < length || destination == nullptr)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    // memmove allows source and destination to overlap.
    std::memmove(destination, source, length);
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AllocateAndInitializeSid(
    PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3,
    DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
    // The signature has room for eight sub-authorities, so a larger count would read past subs.
    // Arguments beyond count are ignored.
    if (authority == nullptr || sid == nullptr || count > 8) return fail(ERROR_INVALID_PARAMETER);
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    Bytes bytes(8 + 4 * count);
    bytes[0] = SID_REVISION;
    bytes[1] = count;
    std::memcpy(bytes.data() + 2, authority->Value, 6);
    for (BYTE i = 0; i < count; ++i) le_store32(bytes.data() + 8 + 4 * i, subs[i]);
    *sid = local_copy(bytes.data(), bytes.size());
    return *sid != nullptr ? TRUE : FALSE;
}

// Matches the LocalAlloc in local_copy and returns null in each case.
WINPLAT_EXTERN_C WINPLAT_API PVOID WINAPI FreeSid(PSID sid) {
    LocalFree(sid);
    return nullptr;
}

// Builds the SID in made first and then applies one size check for all types. domain_sid is used
// only by the WinAccount types.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI CreateWellKnownSid(WELL_KNOWN_SID_TYPE type,
                                                            PSID domain_sid, PSID sid,
                                                            DWORD* sid_size) {
    if (sid_size == nullptr) return fail(ERROR_INVALID_PARAMETER);
    Bytes made;
    auto builtin = [&](DWORD rid) { made = sid_make(kNt, {SECURITY_BUILTIN_DOMAIN_RID, rid}); };
    auto in_domain = [&](DWORD rid) -> bool {
        const BYTE* domain = as_bytes(domain_sid);
        // Appending adds a sub-authority, so a domain that already has 15 is refused, as is an
        // invalid or null one.
        if (sid_length(domain) == 0 || domain[1] >= SID_MAX_SUB_AUTHORITIES) return false;
        made = sid_append_rid(sid_bytes(domain), rid);
        return true;
    };
    constexpr BYTE null_auth[6] = {0, 0, 0, 0, 0, 0};
    constexpr BYTE local_auth[6] = {0, 0, 0, 0, 0, 2};
    switch (type) {
        case WinNullSid:
            made = sid_make(null_auth, {0});
            break;
        case WinWorldSid:
            made = sid_make(kWorld, {0});
            break;
        case WinLocalSid:
            made = sid_make(local_auth, {0});
            break;
        case WinCreatorOwnerSid:
            made = sid_make(kCreator, {SECURITY_CREATOR_OWNER_RID});
            break;
        case WinCreatorGroupSid:
            made = sid_make(kCreator, {SECURITY_CREATOR_GROUP_RID});
            break;
        case WinNtAuthoritySid:
            // The bare authority S-1-5, with no sub-authorities and so 8 bytes long.
            made = sid_make(kNt, {});
            break;
        case WinDialupSid:
            made = sid_make(kNt, {SECURITY_DIALUP_RID});
            break;
        case WinNetworkSid:
            made = sid_make(kNt, {SECURITY_NETWORK_RID});
            break;
        case WinBatchSid:
            made = sid_make(kNt, {SECURITY_BATCH_RID});
            break;
        case WinInteractiveSid:
            made = sid_make(kNt, {SECURITY_INTERACTIVE_RID});
            break;
        case WinServiceSid:
            made = sid_make(kNt, {SECURITY_SERVICE_RID});
            break;
        case WinAnonymousSid:
            made = sid_make(kNt, {SECURITY_ANONYMOUS_LOGON_RID});
            break;
        case WinAuthenticatedUserSid:
            made = sid_make(kNt, {SECURITY_AUTHENTICATED_USER_RID});
            break;
        case WinLocalSystemSid:
            made = sid_make(kNt, {SECURITY_LOCAL_SYSTEM_RID});
            break;
        case WinBuiltinDomainSid:
            made = sid_make(kNt, {SECURITY_BUILTIN_DOMAIN_RID});
            break;
        case WinBuiltinAdministratorsSid:
            builtin(DOMAIN_ALIAS_RID_ADMINS);
            break;
        case WinBuiltinUsersSid:
            builtin(DOMAIN_ALIAS_RID_USERS);
            break;
        case WinBuiltinGuestsSid:
            builtin(DOMAIN_ALIAS_RID_GUESTS);
            break;
        case WinBuiltinPowerUsersSid:
            builtin(DOMAIN_ALIAS_RID_POWER_USERS);
            break;
        case WinBuiltinAccountOperatorsSid:
            builtin(DOMAIN_ALIAS_RID_ACCOUNT_OPS);
            break;
        case WinBuiltinSystemOperatorsSid:
            builtin(DOMAIN_ALIAS_RID_SYSTEM_OPS);
            break;
        case WinBuiltinPrintOperatorsSid:
            builtin(DOMAIN_ALIAS_RID_PRINT_OPS);
            break;
        case WinBuiltinBackupOperatorsSid:
            builtin(DOMAIN_ALIAS_RID_BACKUP_OPS);
            break;
        case WinBuiltinReplicatorSid:
            builtin(DOMAIN_ALIAS_RID_REPLICATOR);
            break;
        case WinAccountAdministratorSid:
            // Account SIDs are the domain SID plus a fixed RID: domain S-1-5-21-1-2-3 gives
            // S-1-5-21-1-2-3-500 for the administrator.
            if (!in_domain(DOMAIN_USER_RID_ADMIN)) return fail(ERROR_INVALID_PARAMETER);
            break;
        case WinAccountGuestSid:
            if (!in_domain(DOMAIN_USER_RID_GUEST)) return fail(ERROR_INVALID_PARAMETER);
            break;
        case WinAccountDomainAdminsSid:
            if (!in_domain(DOMAIN_GROUP_RID_ADMINS)) return fail(ERROR_INVALID_PARAMETER);
            break;
        case WinAccountDomainUsersSid:
            if (!in_domain(DOMAIN_GROUP_RID_USERS)) return fail(ERROR_INVALID_PARAMETER);
            break;
        case WinAccountDomainGuestsSid:
            if (!in_domain(DOMAIN_GROUP_RID_GUESTS)) return fail(ERROR_INVALID_PARAMETER);
            break;
        default:
            return fail(ERROR_INVALID_PARAMETER);
    }
    // A null sid works as a size query: *sid_size receives the needed length, 16 for the built-in
    // administrators, and the call fails with ERROR_INSUFFICIENT_BUFFER.
    if (sid == nullptr || *sid_size < made.size()) {
        *sid_size = static_cast<DWORD>(made.size());
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(sid, made.data(), made.size());
    *sid_size = static_cast<DWORD>(made.size());
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI ConvertSidToStringSidA(PSID sid, LPSTR* string_sid) {
    if (string_sid == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // Must precede sid_to_string, which does no checking of its own.
    if (sid_length(as_bytes(sid)) == 0) return fail(ERROR_INVALID_SID);
    // The terminator is copied along with the text, and the caller frees the block with LocalFree.
    std::string text = sid_to_string(as_bytes(sid));
    *string_sid = static_cast<LPSTR>(local_copy(text.c_str(), text.size() + 1));
    return *string_sid != nullptr ? TRUE : FALSE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI ConvertStringSidToSidA(LPCSTR string_sid, PSID* sid) {
    if (string_sid == nullptr || sid == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // Takes both the S- form and the two-letter aliases. When parsing fails, *sid is left as it
    // was; when the allocation fails, it becomes null.
    std::optional<Bytes> parsed = sid_parse(string_sid);
    if (!parsed) return fail(ERROR_INVALID_SID);
    *sid = local_copy(parsed->data(), parsed->size());
    return *sid != nullptr ? TRUE : FALSE;
}
