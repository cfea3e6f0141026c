/*
 * Turns NT paths, with a drive letter or a UNC share, into Linux paths, and errno values into
 * Win32 error codes. ResolveNtPath makes a relative path absolute, has Parse cut it into
 * components, takes the Linux folder of the drive or share as root, and tries the path as spelled
 * before it walks down with FindEntry, which ignores case. DirectLinuxPath does the text part
 * alone. Two caches keep walks cheap: directory listings per thread, checked against inode and
 * time stamps, and one share table per process, checked against a generation number.
 */
#include "win/nt_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "current_directory.h"
#include "drive_table.h"
#include "machine/accounts.h"
#include "machine/fold.h"
#include "machine/store.h"
#include "utf8_codec.h"
#include "win/files.h"

namespace winplat {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters NT refuses in a name; "\" and "/" never reach here inside a component of an NT
// path, but do in Linux names.
bool IsForbiddenChar(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
}

// The components are views into the string given to Parse, so that string must outlive this
// struct; server and share are copies.
struct ParsedPath {
    DWORD error = ERROR_SUCCESS;
    bool unc = false;
    // Index into the drive table, 0 for A; stays -1 for a UNC path.
    int letter = -1;
    std::string server, share;
    // Already free of "." and ".."; empty means the root of the drive or share.
    std::vector<std::string_view> components;
    // ResolveNtPath then accepts an existing entry only if it is a directory.
    bool trailing_separator = false;
};

// Runs of separators count as one, so "a\\b\" gives "a" and "b". The views point into the
// argument's own characters, and Parse relies on that to compute where the share name ends.
std::vector<std::string_view> SplitComponents(std::string_view rest) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j])) ++j;
        if (j > i) parts.push_back(rest.substr(i, j - i));
        i = j;
    }
    return parts;
}

// Notes in the same pass whether a byte of 0x80 or above occurs, so plain ASCII names skip the
// UTF-8 check. Separators and dots are not looked for here; Parse handles them itself.
bool IsValidComponent(std::string_view name) {
    bool ascii = true;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (IsForbiddenChar(u)) return false;
        ascii = ascii && u < 0x80;
    }
    return ascii || utf8::IsValid(name);
}

// Works on the text alone: ".." removes the component before it even where that one is a symbolic
// link on disk. After an error the other fields may be half filled.
ParsedPath Parse(std::string_view path) {
    ParsedPath parsed;
    if (path.empty()) {
        parsed.error = ERROR_INVALID_NAME;
        return parsed;
    }
    std::string_view rest;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::vector<std::string_view> parts = SplitComponents(path.substr(2));
        // Both names are needed: "\\srv" alone is refused.
        if (parts.size() < 2) {
            parsed.error = ERROR_BAD_PATHNAME;
            return parsed;
        }
        parsed.unc = true;
        parsed.server = std::string(parts[0]);
        parsed.share = std::string(parts[1]);
        if (!IsValidComponent(parts[0]) || !IsValidComponent(parts[1]) || parts[0] == "." ||
            parts[0] == ".." || parts[1] == "." || parts[1] == "..") {
            parsed.error = ERROR_BAD_PATHNAME;
            return parsed;
        }
        // Everything after "\\server\share" is the path inside the share.
        const std::size_t share_end =
            static_cast<std::size_t>(parts[1].data() + parts[1].size() - path.data());
        // For "\\srv\data\a" the share ends at offset 10 and the rest is "\a"; for "\\srv\data"
        // the rest is empty, which means the root of the share.
        rest = path.substr(share_end);
    } else if (path.size() >= 2 && path[1] == ':' && drives::LetterIndex(path[0]) >= 0) {
        parsed.letter = drives::LetterIndex(path[0]);
        rest = path.substr(2);
    } else {
        // Relative paths were made absolute before parsing.
        parsed.error = ERROR_PATH_NOT_FOUND;
        return parsed;
    }
    parsed.components.reserve(8);
    for (std::size_t i = 0; i < rest.size();) {
        while (i < rest.size() && IsSeparator(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j])) ++j;
        // Only trailing separators were left.
        if (j == i) break;
        const std::string_view part = rest.substr(i, j - i);
        i = j;
        if (part == ".") continue;
        if (part == "..") {
            // At the root ".." has no effect: "C:\..\a" gives "a", while "C:\a\b\..\c" gives "a"
            // and "c".
            if (!parsed.components.empty()) parsed.components.pop_back();
            continue;
        }
        // Checked before a later ".." can remove the component, so "C:\a*\..\b" is still refused.
        if (!IsValidComponent(part)) {
            parsed.error = ERROR_INVALID_NAME;
            return parsed;
        }
        parsed.components.push_back(part);
    }
    // True for "C:\a\" but not for "C:\", where the separator belongs to the root.
    parsed.trailing_separator =
        !rest.empty() && IsSeparator(rest.back()) && !parsed.components.empty();
    return parsed;
}

// Adds a slash only where one is missing, so the root "/" gives "/a" and not "//a".
std::string Join(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// "denied" is kept apart from "missing" so that ResolveNtPath can report ERROR_ACCESS_DENIED.
enum class Lookup { found, missing, denied };

// The folded names of a directory, kept per thread for the few directories looked up last: a
// walk whose paths differ in case from the disk (Imprint lower-cases its start folder) would
// otherwise read a large parent directory once per item.
struct FoldedListing {
    std::string path;
    // Device and inode tell whether the same directory still stands at the path, the time stamps
    // whether its contents changed since.
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    // A miss can be trusted only when the directory's last change lies clearly before the
    // listing was read: any later change then moves its time stamp, whatever the clock's grain.
    bool trust_misses = false;
    std::unordered_map<std::string, std::string> by_folded;  // folded -> first name in order
};

// The list is searched from front to back, so this bounds the time of a lookup as well as the
// memory of a thread.
constexpr std::size_t kListingsKept = 16;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// `st` must be taken before the call: a change between that stat and the reading then leaves the
// older stamps in the listing, and the next comparison in FindEntry rejects it.
bool ReadListing(const std::string& dir, const struct stat& st, FoldedListing& out) {
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    out = FoldedListing{};
    out.path = dir;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.modified = st.st_mtim;
    out.changed = st.st_ctim;
    const auto ns = [](const timespec& t) {
        return static_cast<long double>(t.tv_sec) * 1e9L + static_cast<long double>(t.tv_nsec);
    };
    constexpr long double kMargin = 100e6L;  // 100 ms, far above any time stamp grain
    // A directory changed at 10.00 s and read at 10.05 s is not trusted, since a second change in
    // the same clock tick could leave its stamp as it was; read at 10.25 s it is.
    out.trust_misses = ns(st.st_mtim) + kMargin < ns(now) && ns(st.st_ctim) + kMargin < ns(now);
    while (dirent* entry = readdir(listing)) {
        const std::string_view candidate(entry->d_name);
        // Keeps out ".", ".." and Linux names that no NT path can spell, such as "a:b".
        if (!IsNtName(candidate)) continue;
        auto [it, inserted] = out.by_folded.try_emplace(machine::FoldCase(candidate), candidate);
        // Of "README" and "Readme" the first is kept, as 'E' sorts before 'e'. The choice does not
        // depend on the order in which readdir returns them.
        if (!inserted && candidate < it->second) it->second = std::string(candidate);
    }
    closedir(listing);
    return true;
}

// Finds `name` in the Linux directory `dir`: exact first, else the first case-insensitive match
// in listing order (the smallest name in byte order among the equal folded ones).
Lookup FindEntry(const std::string& dir, std::string_view name, std::string& found, int& err) {
    struct stat st;
    const std::string exact = Join(dir, name);
    // lstat, not stat, so that a symbolic link with a missing target still counts as an entry.
    if (lstat(exact.c_str(), &st) == 0) {
        found = std::string(name);
        return Lookup::found;
    }
    err = errno;
    if (err == EACCES) return Lookup::denied;
    // Only a name that does not exist can be cured by another spelling. The caller looks at err
    // too, to tell a name that is too long.
    if (err != ENOENT) return Lookup::missing;
    if (stat(dir.c_str(), &st) != 0) return Lookup::missing;

    thread_local std::list<FoldedListing> listings;  // most recently used first
    const std::string wanted = machine::FoldCase(name);
    auto cached = std::find_if(listings.begin(), listings.end(),
                               [&](const FoldedListing& l) { return l.path == dir; });
    if (cached != listings.end() && cached->device == st.st_dev && cached->inode == st.st_ino &&
        SameTime(cached->modified, st.st_mtim) && SameTime(cached->changed, st.st_ctim)) {
        // splice moves the node without copying it and leaves `cached` valid for the lines below.
        listings.splice(listings.begin(), listings, cached);
        const auto hit = cached->by_folded.find(wanted);
        struct stat entry;
        // The entry itself is checked on disk; if it has gone, the directory is read again below.
        if (hit != cached->by_folded.end() && lstat(Join(dir, hit->second).c_str(), &entry) == 0) {
            found = hit->second;
            return Lookup::found;
        }
        if (hit == cached->by_folded.end() && cached->trust_misses) return Lookup::missing;
    }
    FoldedListing fresh;
    if (!ReadListing(dir, st, fresh)) return Lookup::missing;
    // Drops the outdated listing only after the new one was read, and before it is added, so a
    // path occurs at most once in the list.
    if (cached != listings.end()) listings.erase(cached);
    listings.push_front(std::move(fresh));
    // A call adds at most one listing, so removing the least recently used one at the back is
    // enough.
    if (listings.size() > kListingsKept) listings.pop_back();
    const auto hit = listings.front().by_folded.find(wanted);
    if (hit == listings.front().by_folded.end()) return Lookup::missing;
    found = hit->second;
    return Lookup::found;
}

// The shares of the local computer, cached per process until the account directory changes,
// so that a walk below a UNC path costs no database query per entry.
struct ShareTable {
    // When this is set, the other fields hold nothing to rely on.
    DWORD error = ERROR_SUCCESS;
    std::string computer;                                               // the local computer's name
    std::map<std::string, std::pair<std::string, std::string>> shares;  // folded -> name, path
};

// The table is const and shared: a caller goes on reading its own without the lock while another
// thread puts a newer one in place.
std::shared_ptr<const ShareTable> CurrentShares() {
    static std::mutex mutex;
    // Never deleted, so threads still running at process exit do not meet a destroyed pointer.
    static auto* cached = new std::shared_ptr<const ShareTable>;
    static std::uint64_t cached_generation = 0;
    std::uint64_t generation = 0;
    try {
        // Read before the shares: a change made while they load leaves the older number with the
        // table, so the next call loads them again.
        generation = machine::Generation(machine::Area::accounts);
    } catch (const std::exception&) {
        auto broken = std::make_shared<ShareTable>();
        broken->error = ERROR_BADDB;
        return broken;
    }
    // Held during loading too, so threads that arrive together do not all query the database.
    std::lock_guard lock(mutex);
    if (*cached && cached_generation == generation) return *cached;
    auto fresh = std::make_shared<ShareTable>();
    try {
        const machine::Computer local = machine::LocalComputer();
        fresh->computer = local.name;
        for (const machine::Share& share : machine::ListShares(local.id))
            fresh->shares[machine::FoldCase(share.name)] = {share.name, share.path};
    } catch (const std::exception&) {
        fresh->error = ERROR_BADDB;
        return fresh;  // not kept: the next call tries again
    }
    *cached = fresh;
    cached_generation = generation;
    return fresh;
}

// Follows symbolic links, so a link to a directory can be walked through. A failing stat counts as
// no.
bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Judges a whole name, as readdir returns it: a backslash is an ordinary character in a Linux name
// but would split an NT path.
bool IsNtName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (IsForbiddenChar(u) || c == '\\' || c == '/') return false;
    }
    return utf8::IsValid(name);
}

// ENOENT concerns the entry itself, ENOTDIR and ELOOP the way to it, hence the two different "not
// found" codes. Unlisted values become ERROR_GEN_FAILURE, so only 0 yields success.
DWORD Win32ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        case EIO:
            return ERROR_IO_DEVICE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// Joins the drive's folder and the components in the caller's spelling, without checking that the
// entry exists. With D: on "/srv/d", "D:\a\b" gives "/srv/d/a/b". An empty result sends the caller
// elsewhere: it stands for a UNC path, a drive root, a trailing separator, an unmapped drive or an
// error.
std::string DirectLinuxPath(std::string_view nt_path, std::string* root_out) {
    const ParsedPath parsed = Parse(nt_path);
    if (parsed.error != ERROR_SUCCESS || parsed.unc || parsed.components.empty() ||
        parsed.trailing_separator)
        return {};
    const auto table = drives::Current();
    if (table->error != ERROR_SUCCESS) return {};
    const std::string& root = table->folders[static_cast<std::size_t>(parsed.letter)];
    if (root.empty()) return {};
    std::string full;
    full.reserve(root.size() + nt_path.size() + 1);
    full = root;
    for (std::string_view part : parsed.components) {
        if (full.back() != '/') full += '/';
        full += part;
    }
    // Written on success only.
    if (root_out != nullptr) *root_out = root;
    return full;
}

// A missing last component gives ERROR_FILE_NOT_FOUND with linux_path and nt_path still filled, so
// the caller can create the entry: folders in the spelling on disk, the last name as asked. Other
// errors leave both empty.
NtPathResolution ResolveNtPath(std::string_view nt_path) {
    NtPathResolution result;
    if (IsCurrentDirectoryRelative(nt_path)) {
        std::string absolute;
        result.error = AbsoluteFromCurrentDirectory(nt_path, absolute);
        return result.error == ERROR_SUCCESS ? ResolveNtPath(absolute) : result;
    }
    const ParsedPath parsed = Parse(nt_path);
    if (parsed.error != ERROR_SUCCESS) {
        result.error = parsed.error;
        return result;
    }
    std::string root;
    std::string nt_prefix;
    if (parsed.unc) {
        // Only the local computer's shares have folders on this machine; the other computers
        // of the directory are names without storage.
        const auto shares = CurrentShares();
        if (shares->error != ERROR_SUCCESS) {
            result.error = shares->error;
            return result;
        }
        if (!machine::EqualNoCase(parsed.server, shares->computer)) {
            result.error = ERROR_BAD_NETPATH;
            return result;
        }
        const auto share = shares->shares.find(machine::FoldCase(parsed.share));
        if (share == shares->shares.end()) {
            result.error = ERROR_BAD_NET_NAME;
            return result;
        }
        const std::string& share_path = share->second.second;
        // A share names a folder of a drive; a share of a share would go round in circles.
        const bool drive_path = share_path.size() >= 2 && share_path[1] == ':';
        // The share's folder must exist itself; whatever goes wrong with it is reported as a path
        // that was not found.
        const NtPathResolution folder = drive_path ? ResolveNtPath(share_path) : NtPathResolution{};
        if (!drive_path || folder.error != ERROR_SUCCESS) {
            result.error = ERROR_PATH_NOT_FOUND;
            return result;
        }
        root = folder.linux_path;
        // Uses the stored names, so "\\SRV\DATA" and "\\srv\data" yield the same prefix.
        nt_prefix = "\\\\" + shares->computer + "\\" + share->second.first;
    } else {
        const auto table = drives::Current();
        if (table->error != ERROR_SUCCESS) {
            result.error = table->error;
            return result;
        }
        root = table->folders[static_cast<std::size_t>(parsed.letter)];
        nt_prefix = std::string(1, static_cast<char>('A' + parsed.letter)) + ":";
    }
    if (root.empty()) {
        result.error = ERROR_PATH_NOT_FOUND;
        return result;
    }
    // Paths handed back from listings match exactly: one lstat settles them. Reaching an entry
    // below the root proves the root a searchable directory, so it is looked at only otherwise.
    struct stat st;
    std::string full;
    bool exact = false;
    if (!parsed.components.empty()) {
        full.reserve(root.size() + nt_path.size() + 1);
        full = root;
        for (std::string_view part : parsed.components) {
            if (full.back() != '/') full += '/';
            full += part;
        }
        exact = lstat(full.c_str(), &st) == 0;
    }
    if (!exact) {
        // stat follows links, so the folder of a drive may be a symbolic link.
        if (stat(root.c_str(), &st) != 0) {
            result.error = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
            return result;
        }
        if (!S_ISDIR(st.st_mode)) {
            result.error = ERROR_PATH_NOT_FOUND;
            return result;
        }
    }
    result.root = root;
    if (parsed.components.empty()) {
        result.linux_path = root;
        result.nt_path = nt_prefix + "\\";
        result.is_root = true;
        // `st` describes the root here: without components `exact` stays false, so the stat above
        // has filled it.
        result.root_device = st.st_dev;
        return result;
    }

    std::vector<std::string> names;
    names.reserve(parsed.components.size());
    if (exact) {
        for (std::string_view part : parsed.components) names.emplace_back(part);
        result.linux_path = std::move(full);
    } else {
        std::string current = root;
        for (std::size_t i = 0; i < parsed.components.size(); ++i) {
            const bool last = i + 1 == parsed.components.size();
            std::string found;
            int err = 0;
            const Lookup lookup = FindEntry(current, parsed.components[i], found, err);
            if (lookup == Lookup::denied) {
                result = NtPathResolution{};
                result.error = ERROR_ACCESS_DENIED;
                return result;
            }
            if (lookup == Lookup::missing) {
                // Only the last component may be missing, and only if its name is short enough to
                // be created.
                if (!last || err == ENAMETOOLONG) {
                    result = NtPathResolution{};
                    result.error = last ? ERROR_FILENAME_EXCED_RANGE : ERROR_PATH_NOT_FOUND;
                    return result;
                }
                // The loop still finishes this last round, which completes the paths under the
                // requested name.
                result.error = ERROR_FILE_NOT_FOUND;
                found = std::string(parsed.components[i]);
            }
            current = Join(current, found);
            names.push_back(std::move(found));
            // Catches a file in the middle, as in "C:\a.txt\b".
            if (!last && !IsDirectory(current)) {
                result = NtPathResolution{};
                result.error = ERROR_PATH_NOT_FOUND;
                return result;
            }
        }
        result.linux_path = std::move(current);
    }
    // A missing entry keeps ERROR_FILE_NOT_FOUND, since there is nothing yet that could be a
    // directory.
    if (result.error == ERROR_SUCCESS && parsed.trailing_separator &&
        !IsDirectory(result.linux_path)) {
        result = NtPathResolution{};
        result.error = ERROR_INVALID_NAME;
        return result;
    }
    result.nt_path.reserve(nt_prefix.size() + result.linux_path.size());
    result.nt_path = nt_prefix;
    for (const std::string& name : names) {
        result.nt_path += '\\';
        result.nt_path += name;
    }
    return result;
}

}  // namespace winplat
