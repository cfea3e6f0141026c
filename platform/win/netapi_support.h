// Internal: what every network-management call shares: the server argument, the buffers handed
// out for NetApiBufferFree, paging by preferred size, the mapping of directory outcomes to NT
// status values and the guard that keeps exceptions inside the layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/accounts.h"
#include "win/netapi.h"

namespace winplat::net {

// ---- Strings ----
std::string ToUtf8(LPCWSTR text);  // null gives ""
bool IsEmpty(LPCWSTR text);        // null or ""
// Longest string member NT takes (MAXCOMMENTSZ, PATHLEN): 256 characters.
constexpr std::size_t kMaxMemberChars = 256;
bool TooLong(LPCWSTR text);

// A UTF-8 copy of a password (none for null) that is wiped when it goes away.
class SecretString {
public:
    explicit SecretString(LPCWSTR text);
    ~SecretString();
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    const std::optional<std::string>& get() const { return value_; }

private:
    std::optional<std::string> value_;
};
void Wipe(void* data, std::size_t bytes);

// ---- The server argument ----
// NULL or "" is the local computer; "\\NAME" or "NAME" a computer of the directory.
struct Server {
    machine::Computer computer;
    machine::RealmId realm = 0;  // whose accounts it serves
    std::string realm_name;      // that realm's name (the domain for a controller)
    std::string realm_sid;
};
// NERR_InvalidComputer when the directory does not know the computer.
NET_API_STATUS ResolveServer(LPCWSTR servername, Server& out);

// ---- Buffers ----
// Lays records first and their strings and bytes behind them, in one block that NetApiBufferFree
// releases. Every piece of data is padded to 8 bytes so any pointer in it is aligned. The same
// code measures (base null) and writes.
class Packer {
public:
    explicit Packer(std::byte* base = nullptr) : base_(base) {}
    LPWSTR str(std::u16string_view text);
    LPWSTR str(std::string_view utf8);
    void* bytes(const void* data, std::size_t size);
    std::size_t used() const { return used_; }

private:
    void* take(std::size_t size);
    std::byte* base_;
    std::size_t used_ = 0;
};

// Fills `count` records of type Rec with fill(packer, record, index) into a new block.
template <typename Rec>
LPBYTE PackRecords(std::size_t count, const std::function<void(Packer&, Rec&, std::size_t)>& fill) {
    Packer measure;
    for (std::size_t i = 0; i < count; ++i) {
        Rec scratch{};
        fill(measure, scratch, i);
    }
    const std::size_t records = count * sizeof(Rec);
    auto* block = static_cast<std::byte*>(std::calloc(1, records + measure.used() + 8));
    if (block == nullptr) return nullptr;
    Packer write(block + records);
    auto* recs = reinterpret_cast<Rec*>(block);
    for (std::size_t i = 0; i < count; ++i) fill(write, recs[i], i);
    return reinterpret_cast<LPBYTE>(block);
}

// The bytes one entry takes in a buffer: its record and its data.
template <typename Rec>
std::size_t EntryBytes(const std::function<void(Packer&, Rec&, std::size_t)>& fill,
                       std::size_t index) {
    Packer measure;
    Rec scratch{};
    fill(measure, scratch, index);
    return sizeof(Rec) + measure.used();
}

// How many entries one round may need to read from the directory: no more can fit into the
// preferred size (every entry takes its record and at least a terminator), but at least one.
template <typename Rec>
std::size_t FetchLimit(DWORD prefmaxlen) {
    if (prefmaxlen == MAX_PREFERRED_LENGTH) return machine::kAll;
    return prefmaxlen / (sizeof(Rec) + 8) + 1;
}

// One round of an enumeration over `available` entries already read from position `offset`
// (`more` tells whether entries follow them). Takes the entries that fit into prefmaxlen (at
// least one), writes the buffer, the counts and the position after the last entry taken, and
// returns 0 when nothing remains, else ERROR_MORE_DATA.
template <typename Rec>
NET_API_STATUS PackRound(std::size_t available, bool more, DWORD prefmaxlen,
                         const std::function<void(Packer&, Rec&, std::size_t)>& fill,
                         LPBYTE* bufptr, LPDWORD entriesread, std::size_t& taken) {
    taken = 0;
    std::size_t bytes = 0;
    while (taken < available) {
        const std::size_t next = EntryBytes<Rec>(fill, taken);
        if (taken > 0 && prefmaxlen != MAX_PREFERRED_LENGTH && bytes + next > prefmaxlen) break;
        bytes += next;
        ++taken;
    }
    if (taken > 0) {
        *bufptr = PackRecords<Rec>(taken, fill);
        if (*bufptr == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    }
    *entriesread = static_cast<DWORD>(taken);
    return (taken < available || more) ? ERROR_MORE_DATA : NERR_Success;
}

// Where a resume handle says the previous round stopped (0 without one).
template <typename Handle>
std::size_t ResumeOffset(const Handle* resume) {
    return resume != nullptr ? static_cast<std::size_t>(*resume) : 0;
}

// One round over a list of names kept between rounds (netapi_lists.h), each name the one string
// member `name` of its record: the entries from the resume position on that fit, and the resume
// handle moved after them (0 once the list is done).
template <typename Rec, typename Handle>
NET_API_STATUS NameListRound(const std::vector<std::string>& list, LPWSTR Rec::*name,
                             DWORD prefmaxlen, LPBYTE* bufptr, LPDWORD entriesread,
                             LPDWORD totalentries, Handle* resume) {
    const std::size_t start = std::min(ResumeOffset(resume), list.size());
    const std::function<void(Packer&, Rec&, std::size_t)> at =
        [&](Packer& p, Rec& r, std::size_t i) { r.*name = p.str(list[start + i]); };
    std::size_t taken = 0;
    const NET_API_STATUS status = PackRound<Rec>(list.size() - start, false, prefmaxlen, at,
                                                 bufptr, entriesread, taken);
    *totalentries = static_cast<DWORD>(list.size() - start);
    if (resume != nullptr)
        *resume = static_cast<Handle>(status == ERROR_MORE_DATA ? start + taken : 0);
    return status;
}

// All of `groups` by name in one round, for the calls that take no resume handle.
template <typename Rec>
NET_API_STATUS GroupNamesRound(const std::vector<machine::Group>& groups, LPWSTR Rec::*name,
                               DWORD prefmaxlen, LPBYTE* bufptr, LPDWORD entriesread,
                               LPDWORD totalentries) {
    const std::function<void(Packer&, Rec&, std::size_t)> fill =
        [&](Packer& p, Rec& r, std::size_t i) { r.*name = p.str(groups[i].name); };
    std::size_t taken = 0;
    *totalentries = static_cast<DWORD>(groups.size());
    return PackRound<Rec>(groups.size(), false, prefmaxlen, fill, bufptr, entriesread, taken);
}

// One record, for the calls that give information about one object.
template <typename Rec>
NET_API_STATUS PackRecord(LPBYTE* bufptr, const std::function<void(Packer&, Rec&)>& fill) {
    const std::function<void(Packer&, Rec&, std::size_t)> one =
        [&](Packer& p, Rec& r, std::size_t) { fill(p, r); };
    *bufptr = PackRecords<Rec>(1, one);
    return *bufptr != nullptr ? NERR_Success : ERROR_NOT_ENOUGH_MEMORY;
}

// The out-arguments of an enumeration: ERROR_INVALID_PARAMETER when one is missing, else all
// cleared, so that a refused or failed call leaves nothing stale in them.
NET_API_STATUS StartEnumeration(LPBYTE* bufptr, LPDWORD entriesread, LPDWORD totalentries);

// Refuses a record: ERROR_INVALID_PARAMETER, with the number of the member at fault in
// *parm_err when the caller asked for it.
NET_API_STATUS RefuseMember(LPDWORD parm_err, DWORD parm);

// ---- Outcomes ----
enum class Subject { user, group, local_group, share };
NET_API_STATUS StatusOf(machine::Status status, Subject subject);

// Runs body and turns a failure of the store (or of memory) into a status, so no exception leaves
// the layer.
NET_API_STATUS Guarded(const std::function<NET_API_STATUS()>& body);

// Guarded, for the computer `servername` names: body runs with it resolved, and a computer the
// directory does not know gives NERR_InvalidComputer without running it.
NET_API_STATUS OnServer(LPCWSTR servername,
                        const std::function<NET_API_STATUS(const Server&)>& body);

// ---- Accounts ----
std::string UserSid(const Server& server, DWORD rid);
// Splits "DOMAIN\name" at its first backslash; a bare name has an empty domain.
void SplitAccount(std::string_view text, std::string& domain, std::string& name);

// A SID's name as lookups give it, for member lists.
struct ResolvedSid {
    std::string domain;
    std::string name;
    SID_NAME_USE use = SidTypeUnknown;
    std::vector<BYTE> binary;  // the SID in its NT layout
};
ResolvedSid ResolveSid(const std::string& sid);
// An account name ("DOMAIN\name" or bare, looked up from the server's realm first) as a SID
// string and its kind; false when no account has that name.
bool ResolveName(const Server& server, std::string_view text, std::string& sid,
                 SID_NAME_USE& use);

}  // namespace winplat::net
