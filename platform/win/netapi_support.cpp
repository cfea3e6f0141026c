/*
 * Gives the network calls their common ground: text conversion and length checks, finding the
 * server, packing results, wording statuses and translating between names and SIDs. A call
 * normally enters through OnServer, which resolves the computer and its account realm and runs the
 * call's body inside Guarded, so that exceptions end as status values. Within the body, StatusOf
 * words the machine layer's answer for the subject at hand, and Packer lays records and strings
 * into one block. ResolveSid and ResolveName go through the system's account lookup, the latter
 * after trying the server's own accounts.
 */
#include "netapi_support.h"

#include <cstdlib>
#include <new>

#include "machine/store.h"
#include "win/kernel.h"
#include "win/security.h"

namespace winplat::net {

// Null and empty text give the same result, so a caller for whom they differ must test for null
// first.
std::string ToUtf8(LPCWSTR text) {
    if (text == nullptr) return {};
    return winplat::Utf16ToUtf8(std::u16string_view(text));
}

bool IsEmpty(LPCWSTR text) { return text == nullptr || text[0] == 0; }

// Length is counted in UTF-16 units without the terminator, and text of exactly the limit passes.
// Null is not too long, which lets optional members through.
bool TooLong(LPCWSTR text) {
    return text != nullptr && std::u16string_view(text).size() > kMaxMemberChars;
}

void Wipe(void* data, std::size_t bytes) {
    // Writes through a volatile pointer must be carried out; plain writes to memory that is about
    // to be freed could be optimised away.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

SecretString::SecretString(LPCWSTR text) {
    // Null leaves no value at all, while empty text gives a value that is empty; the two stay
    // distinguishable.
    if (text == nullptr) return;
    // Converted straight into its final place: a temporary would leave a copy behind unwiped.
    value_.emplace();
    // A length of -1 makes the count include the terminator: "ab" gives 3. A count of 1 is empty
    // text and 0 a failed conversion; both keep the empty value.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return;
    // Room for the terminator is needed because the conversion writes it too; the last resize
    // drops it, so "ab" goes from 3 to 2 characters.
    value_->resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, value_->data(), bytes, nullptr, nullptr);
    value_->resize(static_cast<std::size_t>(bytes - 1));
}

SecretString::~SecretString() {
    // Has to happen here, while the string still owns its buffer; the member is destroyed after
    // this body.
    if (value_) Wipe(value_->data(), value_->size());
}

// Null or empty text means the local computer. Other names may be written "SRV" or "\\SRV". `out`
// is filled in only when a computer was found.
NET_API_STATUS ResolveServer(LPCWSTR servername, Server& out) {
    const std::string text = ToUtf8(servername);
    std::optional<machine::Computer> computer;
    if (text.empty()) {
        computer = machine::LocalComputer();
    } else {
        std::string_view name = text;
        if (name.starts_with("\\\\")) name.remove_prefix(2);
        // Refuses "\\" with nothing after it, and any backslash that is left, as in "\\SRV\share"
        // or "\SRV".
        if (name.empty() || name.find('\\') != std::string_view::npos) return NERR_InvalidComputer;
        computer = machine::FindComputer(name);
    }
    if (!computer) return NERR_InvalidComputer;
    out.computer = *computer;
    out.realm = machine::AccountRealm(*computer);
    out.realm_name = computer->name;
    out.realm_sid = computer->sid;
    // The realm differs from the computer when its accounts are a domain's; the name and SID used
    // for lookups must then be the domain's and not the computer's own.
    if (out.realm != computer->id) {
        if (const auto domain = machine::DomainById(out.realm)) {
            out.realm_name = domain->name;
            out.realm_sid = domain->sid;
        }
    }
    return NERR_Success;
}

void* Packer::take(std::size_t size) {
    // Rounds up to a multiple of 8 so that the next piece stays aligned: 10 becomes 16, 16 stays
    // 16. With no base nothing is handed out but the size is still counted, so the same filling
    // code can measure a block before writing it.
    const std::size_t padded = (size + 7) & ~std::size_t{7};
    void* at = base_ == nullptr ? nullptr : base_ + used_;
    used_ += padded;
    return at;
}

LPWSTR Packer::str(std::u16string_view text) {
    // The terminator is included: three characters need 4 * 2 = 8 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto* at = static_cast<LPWSTR>(take(bytes));
    if (at != nullptr) {
        if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
        at[text.size()] = 0;
    }
    return at;
}

// The converted text only has to last for this call, since the other overload copies it into the
// block.
LPWSTR Packer::str(std::string_view utf8) { return str(winplat::Utf8ToUtf16(utf8)); }

void* Packer::bytes(const void* data, std::size_t size) {
    void* at = take(size);
    if (at != nullptr && size > 0) std::memcpy(at, data, size);
    return at;
}

// The subject matters where one status has several network codes; for example not_member is
// ERROR_MEMBER_NOT_IN_ALIAS for a local group and NERR_UserNotInGroup otherwise. A status without
// a case of its own becomes ERROR_INVALID_PARAMETER.
NET_API_STATUS StatusOf(machine::Status status, Subject subject) {
    using machine::Status;
    const bool local = subject == Subject::local_group;
    switch (status) {
        case Status::ok: return NERR_Success;
        case Status::invalid_name:
            if (subject == Subject::user) return NERR_BadUsername;
            if (subject == Subject::share) return ERROR_INVALID_NAME;
            return ERROR_INVALID_ACCOUNT_NAME;
        case Status::no_such_computer: return NERR_InvalidComputer;
        case Status::no_such_domain: return NERR_DCNotFound;
        case Status::no_such_user: return NERR_UserNotFound;
        case Status::no_such_group:
        case Status::no_such_alias: return NERR_GroupNotFound;
        case Status::no_such_account: return ERROR_NO_SUCH_MEMBER;
        case Status::user_exists: return NERR_UserExists;
        case Status::group_exists: return NERR_GroupExists;
        case Status::alias_exists: return ERROR_ALIAS_EXISTS;
        case Status::member_exists: return local ? ERROR_MEMBER_IN_ALIAS : NERR_UserInGroup;
        case Status::not_member: return local ? ERROR_MEMBER_NOT_IN_ALIAS : NERR_UserNotInGroup;
        case Status::not_controller: return NERR_NotPrimary;
        case Status::special_account:
            return subject == Subject::user ? ERROR_SPECIAL_ACCOUNT : NERR_SpeGroupOp;
        case Status::share_exists: return NERR_DuplicateShare;
        case Status::no_such_share: return NERR_NetNameNotFound;
        default: return ERROR_INVALID_PARAMETER;
    }
}

// The exported calls have C linkage and report by status, so exceptions are turned into codes
// here. The catch-all has to stay last.
NET_API_STATUS Guarded(const std::function<NET_API_STATUS()>& body) {
    try {
        return body();
    } catch (const machine::Error&) {
        return ERROR_INTERNAL_DB_CORRUPTION;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_INTERNAL_ERROR;
    }
}

NET_API_STATUS OnServer(LPCWSTR servername,
                        const std::function<NET_API_STATUS(const Server&)>& body) {
    // The server is resolved inside the guard too, so a failure of the directory during that
    // lookup also ends as a status.
    return Guarded([&]() -> NET_API_STATUS {
        Server server;
        if (const NET_API_STATUS s = ResolveServer(servername, server)) return s;
        return body(server);
    });
}

NET_API_STATUS StartEnumeration(LPBYTE* bufptr, LPDWORD entriesread, LPDWORD totalentries) {
    if (bufptr == nullptr || entriesread == nullptr || totalentries == nullptr)
        return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    *entriesread = 0;
    *totalentries = 0;
    return NERR_Success;
}

// The result is the same for every member; the number in *parm_err is what tells them apart, and a
// caller may pass null if it does not want it.
NET_API_STATUS RefuseMember(LPDWORD parm_err, DWORD parm) {
    if (parm_err != nullptr) *parm_err = parm;
    return ERROR_INVALID_PARAMETER;
}

std::string UserSid(const Server& server, DWORD rid) {
    return server.realm_sid + "-" + std::to_string(rid);
}

void SplitAccount(std::string_view text, std::string& domain, std::string& name) {
    // Splits at the first backslash: "DOM\bob" gives DOM and bob, "bob" an empty domain. `text`
    // must not view either output string, as `domain` is overwritten before the name is taken from
    // it.
    const std::size_t slash = text.find('\\');
    if (slash == std::string_view::npos) {
        domain.clear();
        name = std::string(text);
    } else {
        domain = std::string(text.substr(0, slash));
        name = std::string(text.substr(slash + 1));
    }
}

namespace {

// A SID from ConvertStringSidToSidA, released with LocalFree.
class SidBlock {
public:
    explicit SidBlock(const std::string& text) {
        if (!ConvertStringSidToSidA(text.c_str(), &sid_)) sid_ = nullptr;
    }
    ~SidBlock() {
        if (sid_ != nullptr) LocalFree(sid_);
    }
    // A copy would release the same block a second time.
    SidBlock(const SidBlock&) = delete;
    SidBlock& operator=(const SidBlock&) = delete;
    PSID get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

// Returns an empty string when the conversion fails. The system's text is copied before it is
// released.
std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return {};
    std::string out(text);
    LocalFree(text);
    return out;
}

}  // namespace

ResolvedSid ResolveSid(const std::string& sid) {
    ResolvedSid out;
    SidBlock binary(sid);
    // Text that is no SID comes back as its own name with an empty binary form.
    if (binary.get() == nullptr) {
        out.name = sid;
        return out;
    }
    const auto* bytes = static_cast<const BYTE*>(binary.get());
    out.binary.assign(bytes, bytes + GetLengthSid(binary.get()));
    std::string name(256, '\0');
    std::string domain(256, '\0');
    // Two attempts are enough: if 256 characters are too few, the failed call has put the needed
    // sizes in name_size and domain_size, and the second try uses those. Any other error ends the
    // loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD name_size = static_cast<DWORD>(name.size());
        DWORD domain_size = static_cast<DWORD>(domain.size());
        SID_NAME_USE use = SidTypeUnknown;
        if (LookupAccountSidA(nullptr, binary.get(), name.data(), &name_size, domain.data(),
                              &domain_size, &use)) {
            // Going through c_str ends the name at its terminator; the buffer itself keeps its
            // full size and zero padding.
            out.name = name.c_str();
            out.domain = domain.c_str();
            out.use = use;
            return out;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        name.assign(name_size + 1, '\0');
        domain.assign(domain_size + 1, '\0');
    }
    // A member whose account is gone keeps its SID, as NT shows it.
    out.name = sid;
    out.use = SidTypeUnknown;
    return out;
}

bool ResolveName(const Server& server, std::string_view text, std::string& sid,
                 SID_NAME_USE& use) {
    std::string domain;
    std::string name;
    SplitAccount(text, domain, name);
    // Also refuses "DOM\", where nothing follows the backslash.
    if (name.empty()) return false;
    // A bare name means an account of the server first, as the server itself would look it up.
    if (domain.empty()) {
        if (const auto account = machine::FindAccountByName(server.realm_name, name)) {
            sid = account->sid;
            // The cast relies on the machine layer numbering its account kinds as SID_NAME_USE
            // does.
            use = static_cast<SID_NAME_USE>(account->kind);
            return true;
        }
    }
    // The lookup needs terminated text, which a view does not promise. It gets the whole text,
    // domain included.
    const std::string full(text);
    BYTE buffer[SECURITY_MAX_SID_SIZE] = {};
    DWORD sid_size = sizeof buffer;
    char referenced[256] = {};
    DWORD referenced_size = sizeof referenced;
    SID_NAME_USE found = SidTypeUnknown;
    if (!LookupAccountNameA(nullptr, full.c_str(), buffer, &sid_size, referenced, &referenced_size,
                            &found))
        return false;
    sid = SidText(buffer);
    use = found;
    // A SID that could not be written as text counts as not found.
    return !sid.empty();
}

}  // namespace winplat::net
