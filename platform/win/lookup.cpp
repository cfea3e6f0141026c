/*
 * Translates between account names and SIDs for the exported LookupAccount functions and for the
 * rest of the layer. A lookup first asks for the current cache, which is rebuilt from the account
 * directory when its generation has moved, then finds an index in one of the cache's maps and
 * reads the account at that index. Names are case-folded both when stored and when searched, so
 * the two sides must fold alike. Where several accounts share a key, the one added first wins,
 * which makes the order in which the cache is filled the rule of name resolution.
 */
#include "lookup.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "machine/accounts.h"
#include "machine/fold.h"
#include "machine/store.h"
#include "win/kernel.h"

namespace winplat {

namespace {

// A SID's authority is a 6-byte big-endian number, so a last byte of 1 gives SIDs that start with
// S-1-1.
constexpr BYTE kWorldAuthority[6] = {0, 0, 0, 0, 0, 1};
constexpr BYTE kCreatorAuthority[6] = {0, 0, 0, 0, 0, 3};
constexpr BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
constexpr const char* kNtAuthorityName = "NT AUTHORITY";
constexpr const char* kBuiltinName = "BUILTIN";

// Everything a lookup needs, built once per generation of the directory and never changed after:
// readers share it without a lock.
struct Cache {
    std::string machine_directory;
    std::uint64_t generation = 0;
    std::vector<AccountName> accounts;                           // in the order names are resolved
    // The maps hold indexes into accounts, not pointers, so they stay right while the vector grows
    // and reallocates during the build.
    std::unordered_map<std::string, std::size_t> by_sid;         // SID bytes
    std::unordered_map<std::string, std::size_t> by_bare_name;   // folded name
    std::unordered_map<std::string, std::size_t> by_full_name;   // folded "DOMAIN\name"
    std::unordered_map<std::string, std::size_t> local_by_name;  // the local computer's accounts
};

// The string is built from a range, so zero bytes inside the SID are kept. find_account_sid must
// build its key from the same bytes.
std::string key_of(const Bytes& sid) { return std::string(sid.begin(), sid.end()); }

class CacheBuilder {
  public:
    explicit CacheBuilder(Cache& cache) : cache_(cache) {}

    void add(Bytes sid, std::string domain, std::string name, SID_NAME_USE use,
             bool local = false) {
        // Taken before the push_back below, so it is the position the new account will get.
        std::size_t index = cache_.accounts.size();
        cache_.by_sid.try_emplace(key_of(sid), index);
        std::string folded = machine::FoldCase(name);
        // try_emplace leaves an existing entry alone. If "Anna" is added at index 7 for the local
        // computer and at 12 for the domain CORP, the bare name gives 7, while "CORP\Anna" still
        // reaches 12.
        cache_.by_bare_name.try_emplace(folded, index);
        if (!domain.empty()) {
            cache_.by_full_name.try_emplace(machine::FoldCase(domain) + "\\" + folded, index);
        }
        if (local) cache_.local_by_name.try_emplace(folded, index);
        cache_.accounts.push_back({std::move(sid), std::move(domain), std::move(name), use});
    }

  private:
    Cache& cache_;
};

SID_NAME_USE use_of(const machine::Account& account) {
    switch (account.kind) {
        case machine::AccountKind::user:
            // Computer accounts of a domain carry the computer's name and a "$".
            return !account.name.empty() && account.name.back() == '$' ? SidTypeComputer
                                                                       : SidTypeUser;
        case machine::AccountKind::group:
            return SidTypeGroup;
        case machine::AccountKind::domain:
            return SidTypeDomain;
        case machine::AccountKind::alias:
            return SidTypeAlias;
    }
    return SidTypeUnknown;
}

std::shared_ptr<const Cache> build_cache(std::string machine_directory) {
    machine::AccountSnapshot snapshot = machine::LoadAccounts();
    auto cache = std::make_shared<Cache>();
    cache->machine_directory = std::move(machine_directory);
    cache->generation = snapshot.generation;
    CacheBuilder builder(*cache);

    // The well-known names go in first, so an account of the directory with the same name cannot
    // take over the bare name.
    builder.add(sid_make(kWorldAuthority, {SECURITY_WORLD_RID}), "", "Everyone",
                SidTypeWellKnownGroup);
    builder.add(sid_make(kCreatorAuthority, {SECURITY_CREATOR_OWNER_RID}), "", "CREATOR OWNER",
                SidTypeWellKnownGroup);
    builder.add(sid_make(kNtAuthority, {SECURITY_NETWORK_RID}), kNtAuthorityName, "NETWORK",
                SidTypeWellKnownGroup);
    builder.add(sid_make(kNtAuthority, {SECURITY_INTERACTIVE_RID}), kNtAuthorityName, "INTERACTIVE",
                SidTypeWellKnownGroup);
    builder.add(sid_make(kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID}), kNtAuthorityName, "SYSTEM",
                SidTypeWellKnownGroup);
    // With no sub-authorities this is the SID S-1-5 itself. Its domain equals its name, so it is
    // found both bare and as "NT AUTHORITY\NT AUTHORITY".
    builder.add(sid_make(kNtAuthority, {}), kNtAuthorityName, kNtAuthorityName, SidTypeDomain);
    builder.add(sid_make(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID}), kBuiltinName, kBuiltinName,
                SidTypeDomain);

    auto add_account = [&](const machine::Account& account, bool local) {
        std::optional<Bytes> sid = sid_parse(account.sid);
        if (!sid) return;  // a directory row that is not a SID names nobody
        // A realm is named by itself, as NT names a domain's SID.
        std::string domain =
            account.kind == machine::AccountKind::domain ? account.name : account.domain;
        builder.add(std::move(*sid), std::move(domain), account.name, use_of(account), local);
    };
    auto is_builtin = [](const machine::Account& a) {
        return machine::EqualNoCase(a.domain, kBuiltinName);
    };

    // The BUILTIN groups of the local computer; every realm has its own copies with the same SIDs.
    for (const machine::Account& account : snapshot.accounts) {
        // Passed as not local, so lookup_local_account does not find these groups although they
        // belong to this computer.
        if (account.local && is_builtin(account)) add_account(account, false);
    }
    // The local computer's realm and accounts.
    for (const machine::Account& account : snapshot.accounts) {
        if (account.local && !is_builtin(account)) add_account(account, true);
    }
    // Then the domains, the one the computer belongs to first.
    std::optional<machine::RealmId> primary = snapshot.local_computer.domain;
    for (int pass = 0; pass < 2; ++pass) {
        for (const machine::Account& account : snapshot.accounts) {
            if (account.local || is_builtin(account)) continue;
            bool in_primary = primary && account.realm == *primary;
            // Pass 0 takes the accounts of the primary domain and pass 1 all others. Without a
            // primary domain in_primary is false throughout, so pass 0 adds nothing and pass 1
            // adds everything.
            if ((pass == 0) == in_primary) add_account(account, false);
        }
    }
    return cache;
}

// Guards g_cache, the pointer, not the cache behind it, which is const once published.
std::mutex g_mutex;
std::shared_ptr<const Cache> g_cache;

// The cache for the directory as it is now: read again when another process (or this one) changed
// the directory. The generation costs no query while nothing changed, so every lookup asks it; it
// also moves when the process opens another machine database (Reset, fork), which is why the
// machine directory need not be compared.
std::shared_ptr<const Cache> current_cache() {
    std::uint64_t generation = machine::Generation(machine::Area::accounts);
    std::lock_guard lock(g_mutex);
    if (!g_cache || g_cache->generation != generation) {
        // Built under the lock, so threads that arrive meanwhile wait instead of reading the
        // directory again. If the build throws, g_cache keeps its old value and the next call
        // tries again. Readers that still hold the old cache keep it alive through their own
        // pointer.
        g_cache = build_cache(machine::MachineDirectory());
    }
    return g_cache;
}

// The map must belong to the same cache, since its indexes mean nothing in another one. The result
// is a copy and may outlive the cache.
std::optional<AccountName> at(const Cache& cache,
                              const std::unordered_map<std::string, std::size_t>& map,
                              const std::string& key) {
    auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return cache.accounts[found->second];
}

}  // namespace

// Only the first backslash separates: "CORP\anna" is looked up by full name, "anna" and "\anna" by
// bare name, and "CORP\" finds nothing because the name is empty.
std::optional<AccountName> lookup_account_name(std::string_view account) {
    std::shared_ptr<const Cache> cache = current_cache();
    std::size_t slash = account.find('\\');
    if (slash == std::string_view::npos || slash == 0) {
        std::string_view name = slash == 0 ? account.substr(1) : account;
        if (name.empty()) return std::nullopt;
        return at(*cache, cache->by_bare_name, machine::FoldCase(name));
    }
    std::string_view domain = account.substr(0, slash);
    std::string_view name = account.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    return at(*cache, cache->by_full_name,
              machine::FoldCase(domain) + "\\" + machine::FoldCase(name));
}

// Returns null for an unknown SID. The caller must have checked that the SID is well formed,
// because its length is read from its own bytes.
std::shared_ptr<const AccountName> find_account_sid(const BYTE* sid) {
    std::shared_ptr<const Cache> cache = current_cache();
    // The key buffer is kept per thread, so a warm lookup allocates nothing.
    thread_local std::string key;
    key.assign(reinterpret_cast<const char*>(sid), sid_length(sid));
    auto found = cache->by_sid.find(key);
    if (found == cache->by_sid.end()) return nullptr;
    // The pointer refers to the entry but shares ownership of the whole cache, so the entry stays
    // valid after another thread replaces g_cache, and nothing is copied.
    return std::shared_ptr<const AccountName>(cache, &cache->accounts[found->second]);
}

std::optional<AccountName> lookup_account_sid(const BYTE* sid) {
    std::shared_ptr<const AccountName> account = find_account_sid(sid);
    if (!account) return std::nullopt;
    return *account;
}

std::optional<Bytes> lookup_local_account(std::string_view name) {
    std::shared_ptr<const Cache> cache = current_cache();
    std::optional<AccountName> account = at(*cache, cache->local_by_name, machine::FoldCase(name));
    // The local realm is stored in the same map as its accounts, so a search for its name can hit
    // the realm, which is not an account.
    if (!account || account->use == SidTypeDomain) return std::nullopt;
    return account->sid;
}

// Must be called from inside a catch handler: the bare throw raises the current exception again to
// sort it by type, and with none active it ends the process.
DWORD lookup_error() {
    try {
        throw;
    } catch (const machine::Error&) {
        return ERROR_BADDB;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

}  // namespace winplat

using namespace winplat;

namespace {

// Null and empty names mean this computer and need no query. Otherwise leading backslashes are
// dropped, so "\\HOST" and "HOST" compare alike. Reading the local computer's name may throw, so
// call this inside guarded.
bool is_local_system(LPCSTR system_name) {
    if (system_name == nullptr || *system_name == '\0') return true;
    std::string_view name = system_name;
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    return machine::EqualNoCase(name, machine::LocalComputer().name);
}

// Copies `text` into a caller buffer of `*size` characters; false (with *size = what is needed,
// terminator included) when it does not fit.
bool fits(const std::string& text, LPSTR buffer, LPDWORD size) {
    // Strictly greater leaves room for the terminator: "CORP" has 4 characters and needs a size of
    // 5. This only tests; the callers write the needed sizes. A null buffer never fits, whatever
    // size is given, which makes it a way to ask for the size.
    return buffer != nullptr && *size > text.size();
}

// Call only after fits returned true, as nothing is checked here. For "CORP" it copies 5 bytes and
// sets the size to 4, while a failed call reports 5.
void put(const std::string& text, LPSTR buffer, LPDWORD size) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *size = static_cast<DWORD>(text.size());
}

// Keeps exceptions of the store and of allocation from crossing the C interface by turning them
// into FALSE and a last error.
template <typename Lookup>
BOOL guarded(Lookup&& lookup) {
    try {
        return lookup();
    } catch (...) {
        return fail(lookup_error());
    }
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI LookupAccountNameA(LPCSTR system_name, LPCSTR account_name,
                                                            PSID sid, LPDWORD sid_size,
                                                            LPSTR referenced_domain,
                                                            LPDWORD referenced_domain_size,
                                                            PSID_NAME_USE use) {
    // The sid and referenced_domain buffers are not checked here, because null is allowed for them
    // and leads to the size report below.
    if (account_name == nullptr || sid_size == nullptr || referenced_domain_size == nullptr ||
        use == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    return guarded([&]() -> BOOL {
        if (!is_local_system(system_name)) return fail(RPC_S_SERVER_UNAVAILABLE);
        std::optional<AccountName> account = lookup_account_name(account_name);
        if (!account) return fail(ERROR_NONE_MAPPED);
        // Both buffers are tested before either is written, so a short one leaves both untouched
        // and a single failed call reports both sizes.
        bool sid_fits = sid != nullptr && *sid_size >= account->sid.size();
        bool domain_fits = fits(account->domain, referenced_domain, referenced_domain_size);
        if (!sid_fits || !domain_fits) {
            *sid_size = static_cast<DWORD>(account->sid.size());
            *referenced_domain_size = static_cast<DWORD>(account->domain.size() + 1);
            return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(sid, account->sid.data(), account->sid.size());
        *sid_size = static_cast<DWORD>(account->sid.size());
        put(account->domain, referenced_domain, referenced_domain_size);
        *use = account->use;
        return TRUE;
    });
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI LookupAccountSidA(LPCSTR system_name, PSID sid, LPSTR name,
                                                           LPDWORD name_size,
                                                           LPSTR referenced_domain,
                                                           LPDWORD referenced_domain_size,
                                                           PSID_NAME_USE use) {
    if (name_size == nullptr || referenced_domain_size == nullptr || use == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Done before the search, so a malformed SID is told apart from an unknown one and
    // find_account_sid gets a usable length.
    if (sid_length(static_cast<const BYTE*>(sid)) == 0) return fail(ERROR_INVALID_SID);
    return guarded([&]() -> BOOL {
        if (!is_local_system(system_name)) return fail(RPC_S_SERVER_UNAVAILABLE);
        // Holding this pointer keeps the strings alive until both are copied out, even if the
        // cache is replaced meanwhile.
        std::shared_ptr<const AccountName> account =
            find_account_sid(static_cast<const BYTE*>(sid));
        if (!account) return fail(ERROR_NONE_MAPPED);
        bool name_fits = fits(account->name, name, name_size);
        bool domain_fits = fits(account->domain, referenced_domain, referenced_domain_size);
        if (!name_fits || !domain_fits) {
            *name_size = static_cast<DWORD>(account->name.size() + 1);
            *referenced_domain_size = static_cast<DWORD>(account->domain.size() + 1);
            return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        put(account->name, name, name_size);
        put(account->domain, referenced_domain, referenced_domain_size);
        *use = account->use;
        return TRUE;
    });
}
