// File attributes, listings, deletion and renames on NT paths.
#include "win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "last_error.h"
#include "machine/fold.h"
#include "utf8_codec.h"
#include "win/kernel.h"

namespace {

using winplat::fail;
using winplat::NtPathResolution;
using winplat::ResolveNtPath;
using winplat::Win32ErrorFromErrno;

// 100-ns ticks since 1601, the NT epoch.
FILETIME ToFileTime(const statx_timestamp& t) {
    // Seconds from 1601 to 1970. Unix time 0 thus becomes 116444736000000000 ticks, and
    // nanoseconds below a full 100 are cut off.
    constexpr std::int64_t kEpochDifference = 11644473600LL;
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(t.tv_sec + kEpochDifference) * 10000000ULL + t.tv_nsec / 100;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// READONLY needs all three write bits to be clear: mode 0444 has it, 0644 and 0464 do not. NORMAL
// is returned only when nothing else applies, since it is valid only on its own.
DWORD AttributesOf(const struct statx& st, std::string_view name) {
    DWORD attributes = 0;
    if (S_ISDIR(st.stx_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISREG(st.stx_mode)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if ((st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// STATX_BTIME is a request, not a guarantee; MakeEntry looks at stx_mask to learn whether the file
// system supplied a birth time.
constexpr unsigned kStatMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;

// Returns 0, or -1 with errno set. `dir` is the base for a relative name, and without `follow` a
// symbolic link is described itself instead of its target.
int StatAt(int dir, const char* name, bool follow, struct statx& st) {
    return statx(dir, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, kStatMask, &st);
}

// Name of the last component of a resolved NT path ("" for a root).
std::string_view LastName(const NtPathResolution& r) {
    // The view points into r.nt_path, so `r` has to outlive it. For "C:\logs\a.txt" it is "a.txt".
    if (r.is_root) return {};
    const auto at = r.nt_path.find_last_of('\\');
    return at == std::string::npos ? std::string_view(r.nt_path)
                                   : std::string_view(r.nt_path).substr(at + 1);
}

// ---- Listings ----

struct Entry {
    std::string name;
    // The sort key of ListDirectory, filled in only there; single entries and the dot entries
    // leave it empty because they are not sorted.
    std::string folded;
    DWORD attributes = 0;
    FILETIME created{}, accessed{}, written{};
    std::uint64_t size = 0;
    DWORD reparse_tag = 0;
};

Entry MakeEntry(std::string name, const struct statx& st) {
    Entry e;
    // The attributes need the name for the hidden bit, so they are computed before the name is
    // moved into the entry.
    e.attributes = AttributesOf(st, name);
    e.written = ToFileTime(st.stx_mtime);
    e.accessed = ToFileTime(st.stx_atime);
    // Without a birth time the last write time stands in, so the creation time is never left at
    // zero.
    e.created = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : e.written;
    e.size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    e.name = std::move(name);
    return e;
}

std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    // Decode moves `pos` on by one encoded character. Matching on code points lets "?" stand for
    // one character such as "é", which takes two bytes in UTF-8.
    for (std::size_t pos = 0; pos < text.size();) out += winplat::utf8::Decode(text, pos);
    return out;
}

// * any run, ? any one character; both sides already folded.
bool WildMatch(std::u32string_view p, std::u32string_view n) {
    // `star` remembers the latest "*" and `mark` the place in the name up to which it has
    // swallowed text. On a mismatch the star takes one more character and matching resumes behind
    // it. For "*ab" against "aab", "b" fails on the second "a", the star takes the first "a", and
    // the rest matches. Only the latest star is ever retried, which bounds the work to pattern
    // length times name length.
    std::size_t pi = 0, ni = 0, star = std::u32string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u32string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    // The name is used up here, so whatever is left of the pattern must be stars: "a*" matches
    // "a", "a?" does not.
    return pi == p.size();
}

class Pattern {
  public:
    // The pattern is folded once here, and callers hand Matches names folded the same way.
    // "report.*" also keeps "report"; for ".*" the remainder is empty and Matches ignores it.
    explicit Pattern(std::string_view pattern)
        : all_(pattern == "*" || pattern == "*.*"),
          pattern_(CodePoints(machine::FoldCase(pattern))) {
        // "name.*" also matches "name": the extension may be absent, as on NT.
        if (pattern_.size() >= 2 && pattern_.substr(pattern_.size() - 2) == U".*")
            without_extension_ = pattern_.substr(0, pattern_.size() - 2);
    }
    bool Matches(const std::string& folded_name) const {
        if (all_) return true;
        const std::u32string name = CodePoints(folded_name);
        return WildMatch(pattern_, name) ||
               (!without_extension_.empty() && WildMatch(without_extension_, name));
    }

  private:
    bool all_;
    std::u32string pattern_;
    std::u32string without_extension_;
};

// A search is a snapshot taken by FindFirst: files created or deleted later do not change what the
// handle returns. `next` indexes the entry that FindNextFileA hands out next.
struct FindState {
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// Live find handles, so that a stale or foreign handle is an error instead of a crash.
struct FindHandles {
    // Guards the set and also each state's `next`, because FindNextFileA advances it under this
    // lock.
    std::mutex mutex;
    std::unordered_set<FindState*> live;
};
FindHandles& Handles() {
    // Allocated once and never freed, so find calls made during static destruction still have the
    // mutex and the set.
    static FindHandles* handles = new FindHandles;
    return *handles;
}

void Fill(const Entry& e, LPWIN32_FIND_DATAA data) {
    // Fields not assigned below, such as the alternate short name, reach the caller as zero and
    // not as leftovers of an earlier entry.
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = e.attributes;
    data->ftCreationTime = e.created;
    data->ftLastAccessTime = e.accessed;
    data->ftLastWriteTime = e.written;
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFF);
    data->dwReserved0 = e.reparse_tag;
    winplat::CopyAnsi(data->cFileName, sizeof(data->cFileName), e.name);
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// "*" and "?" pass, being what the pattern is for. Separators need no test, since FindFirst cuts
// the name behind the last one. UTF-8 is checked here, before Pattern decodes the text.
bool IsValidPattern(std::string_view s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ':' || c == '"' || c == '<' || c == '>' || c == '|')
            return false;
    }
    return winplat::utf8::IsValid(s);
}

// A link is marked as NT marks one; one that points nowhere has no attributes of its own but the
// name's.
void MarkLink(Entry& e, bool reaches) {
    // For an unreachable target the entry was built from the link's own stat data, so everything
    // but the hidden bit, which comes from the name, is dropped.
    if (!reaches) e.attributes &= FILE_ATTRIBUTE_HIDDEN;
    e.attributes = (e.attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
    e.reparse_tag = IO_REPARSE_TAG_SYMLINK;
}

// Lists `dir` (a resolved directory) into entries matching `pattern`, sorted as NTFS lists.
DWORD ListDirectory(const NtPathResolution& dir, const Pattern& pattern, bool every_link,
                    std::vector<Entry>& out) {
    // The descriptor serves both the listing and the lookups relative to it, so entries are
    // examined in this very directory even if its path is renamed meanwhile. A missing directory
    // is part of the path, hence the change to ERROR_PATH_NOT_FOUND.
    const int fd = open(dir.linux_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Win32ErrorFromErrno(errno) == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND
                                                                  : Win32ErrorFromErrno(errno);
    // On success the stream owns `fd` and closedir closes it; only the failure branch may close it
    // directly, saving errno first because close can overwrite it.
    DIR* listing = fdopendir(fd);
    if (listing == nullptr) {
        const int err = errno;
        close(fd);
        return Win32ErrorFromErrno(err);
    }
    std::vector<Entry> entries;
    struct statx st;
    while (dirent* d = readdir(listing)) {
        const std::string_view name(d->d_name);
        if (!winplat::IsNtName(name)) continue;  // ".", ".." and names NT cannot carry
        std::string folded = machine::FoldCase(name);
        // Names are matched before any stat call, so a narrow pattern on a large directory costs
        // one lookup per match and not one per file.
        if (!pattern.Matches(folded)) continue;
        if (StatAt(fd, d->d_name, false, st) != 0) continue;  // vanished meanwhile
        const bool link = S_ISLNK(st.stx_mode);
        bool reaches = true;
        if (link) {
            // Reported as what it points to; a link to a directory (or to nothing) is left out,
            // unless asked for, so that no walk leaves the tree or loops through it.
            struct statx target;
            reaches = StatAt(fd, d->d_name, true, target) == 0;
            // `target` is filled only when the link reaches something, so `reaches` has to be
            // tested before its mode is read.
            if (!every_link && (!reaches || S_ISDIR(target.stx_mode))) continue;
            if (reaches) st = target;
        }
        Entry e = MakeEntry(std::string(name), st);
        if (link) MarkLink(e, reaches);
        e.folded = std::move(folded);
        entries.push_back(std::move(e));
    }
    closedir(listing);
    // Linux can hold "Readme" and "README" side by side. Their folded names are equal, so the raw
    // name decides and the order stays the same from call to call.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
    if (!dir.is_root) {
        // "." is the directory itself, ".." its parent; a drive root has neither, as on NTFS.
        std::vector<Entry> dots;
        // "/data/x" gives "/data", while "/data" gives an empty string, which the table below
        // turns into "/".
        const std::string parent = dir.linux_path.substr(0, dir.linux_path.find_last_of('/'));
        const std::pair<const char*, std::string> specials[] = {
            {".", dir.linux_path}, {"..", parent.empty() ? std::string("/") : parent}};
        // The dot entries go through the pattern like other names, so "*" lists them and "*.txt"
        // does not. They are collected apart and put in front, outside the sorted order.
        for (const auto& [name, path] : specials) {
            if (!pattern.Matches(name)) continue;
            if (StatAt(AT_FDCWD, path.c_str(), true, st) != 0) continue;
            dots.push_back(MakeEntry(name, st));
        }
        entries.insert(entries.begin(), std::make_move_iterator(dots.begin()),
                       std::make_move_iterator(dots.end()));
    }
    out = std::move(entries);
    return ERROR_SUCCESS;
}

// The one entry that a pattern without wildcards names.
DWORD SingleEntry(std::string_view path, bool every_link, std::vector<Entry>& out) {
    const NtPathResolution r = ResolveNtPath(path);
    if (r.error != ERROR_SUCCESS) return r.error;
    if (r.is_root) return ERROR_FILE_NOT_FOUND;  // a root is no entry of any listing
    struct statx st;
    if (StatAt(AT_FDCWD, r.linux_path.c_str(), false, st) != 0) return ERROR_FILE_NOT_FOUND;
    const bool link = S_ISLNK(st.stx_mode);
    bool reaches = true;
    if (link) {
        struct statx target;
        reaches = StatAt(AT_FDCWD, r.linux_path.c_str(), true, target) == 0;
        // Unlike a listing, a link to a directory is reported here without `every_link`, because
        // the caller asked for it by name; only a link that points nowhere needs the flag.
        if (!reaches && !every_link) return ERROR_FILE_NOT_FOUND;
        if (reaches) st = target;
    }
    Entry e = MakeEntry(std::string(LastName(r)), st);
    if (link) MarkLink(e, reaches);
    out.push_back(std::move(e));
    return ERROR_SUCCESS;
}

// ---- Renames ----

// Copies a regular file to a fresh temporary name in `dir`; returns the name or "" (errno set).
std::string CopyToTemporary(const std::string& source, const std::string& dir, bool sync) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    struct stat st;
    if (fstat(in, &st) != 0) {
        const int err = errno;
        close(in);
        errno = err;
        return {};
    }
    std::string temp;
    int out = -1;
    std::random_device random;
    // O_EXCL guarantees a file of our own, so an existing one is never overwritten. Only a name
    // collision is worth another try, and other errors end the loop. Mode 0600 keeps the content
    // private until the copy is complete.
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(random()));
        temp = dir + (dir == "/" ? "" : "/") + ".move-" + suffix + ".tmp";
        out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    int err = 0;
    if (out >= 0) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t n = read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno;
                break;
            }
            if (n == 0) break;
            // write may take fewer bytes than offered: if 40000 of 65536 are accepted, the next
            // round offers the remaining 25536. The break on error leaves only this loop; the
            // check behind it ends the outer one.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w =
                    write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    err = errno;
                    break;
                }
                done += w;
            }
            if (err != 0) break;
        }
        // The mode is set after the data, since writing can clear the set-user-ID and set-group-ID
        // bits, and fchmod is not subject to the umask.
        if (err == 0 && fchmod(out, st.st_mode & 07777) != 0) err = errno;
        const timespec times[2] = {st.st_atim, st.st_mtim};
        // The times follow the last write, which would otherwise reset them. They are best effort:
        // a file system that refuses them does not fail the copy.
        if (err == 0) futimens(out, times);
        if (err == 0 && sync && fsync(out) != 0) err = errno;
        // close can report a delayed write error, so its result counts, but it does not replace an
        // earlier error.
        if (close(out) != 0 && err == 0) err = errno;
        if (err != 0) unlink(temp.c_str());
    } else {
        err = errno;
    }
    close(in);
    // Set last, because close and unlink above may change errno, and the caller reads it when the
    // name is empty.
    errno = err;
    return err == 0 ? temp : std::string();
}

void SyncDirectory(const std::string& path) {
    // "/a/b" gives "/a"; for "/b" the last slash is at 0 and the minimum of 1 keeps "/". Syncing
    // the directory makes a rename durable, and a failure here is not reported.
    const std::string dir = path.substr(0, std::max<std::size_t>(1, path.find_last_of('/')));
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// rename() that refuses an existing target without a window in between where possible.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL and ENOSYS mean the file system or kernel lacks RENAME_NOREPLACE. Any other error,
    // EEXIST included, is the real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st;
    // lstat does not follow links, so a link that points nowhere also counts as an existing
    // target.
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A path spelled as on disk that names no link is settled by one look at it; the resolution
    // (and its errors) is for the others.
    struct statx st;
    const std::string direct = winplat::DirectLinuxPath(path);
    // A failure here sets no error; the path just goes on to the full resolution, which decides
    // what is reported.
    if (!direct.empty() && StatAt(AT_FDCWD, direct.c_str(), false, st) == 0 &&
        !S_ISLNK(st.stx_mode))
        return AttributesOf(st, std::string_view(direct).substr(direct.find_last_of('/') + 1));
    const NtPathResolution r = ResolveNtPath(path);
    if (r.error != ERROR_SUCCESS) {
        SetLastError(r.error);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (StatAt(AT_FDCWD, r.linux_path.c_str(), false, st) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    const bool link = S_ISLNK(st.stx_mode);
    // The second lookup overwrites `st` with the target's data, so a link gets its target's
    // attributes, while the hidden bit still comes from the link's own name.
    if (link && StatAt(AT_FDCWD, r.linux_path.c_str(), true, st) != 0) {
        // A link that points nowhere is a name without an object behind it.
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    const DWORD attributes = AttributesOf(st, LastName(r));
    if (!link) return attributes;
    return (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
}

namespace {

// The text is cut at its last separator: "C:\logs\*.txt" gives the directory "C:\logs" and the
// name "*.txt". Without a wildcard the full path goes to SingleEntry; with one, the directory is
// resolved and listed. Wildcards count only in the last component.
HANDLE FindFirst(LPCSTR pattern, LPWIN32_FIND_DATAA data, bool every_link) {
    if (pattern == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view text(pattern);
    std::size_t cut = text.find_last_of("\\/");
    const bool drive_relative = cut == std::string_view::npos && text.size() >= 2 && text[1] == ':';
    if (drive_relative) cut = 1;  // "C:*.*" lists the root of C:
    const std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
    auto state = std::make_unique<FindState>();
    DWORD error = ERROR_SUCCESS;
    if (name.empty()) {
        error = ERROR_FILE_NOT_FOUND;  // "C:\dir\" names no entry
    } else if (!HasWildcard(name)) {
        error = SingleEntry(text, every_link, state->entries);
    } else if (!IsValidPattern(name) || cut == std::string_view::npos) {
        // A wildcard with neither a directory nor a drive in front, such as "*.txt", has nothing
        // to be resolved against.
        error = cut == std::string_view::npos ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
    } else {
        // In the drive-relative form `cut` is on the colon, so two characters are taken to keep
        // it: "C:*.txt" resolves "C:" and not "C".
        const std::string dir_path(text.substr(0, drive_relative ? 2 : cut));
        const NtPathResolution dir = ResolveNtPath(dir_path);
        struct stat st;
        // A missing directory and a file used as one give the same error. stat follows links, so a
        // linked directory can be listed when the caller names it as the directory.
        if (dir.error == ERROR_FILE_NOT_FOUND ||
            (dir.error == ERROR_SUCCESS &&
             (stat(dir.linux_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))) {
            error = ERROR_PATH_NOT_FOUND;
        } else if (dir.error != ERROR_SUCCESS) {
            error = dir.error;
        } else {
            error = ListDirectory(dir, Pattern(name), every_link, state->entries);
            // Drive roots have no dot entries, so even "*" can come back empty there.
            if (error == ERROR_SUCCESS && state->entries.empty()) error = ERROR_FILE_NOT_FOUND;
        }
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // entries[0] exists: SingleEntry adds one entry whenever it succeeds, and an empty listing was
    // turned into an error above.
    Fill(state->entries[0], data);
    state->next = 1;
    FindHandles& handles = Handles();
    std::lock_guard lock(handles.mutex);
    // The raw pointer is the handle. From here on the state belongs to the caller, and FindClose
    // is what frees it.
    FindState* raw = state.release();
    handles.live.insert(raw);
    return raw;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    return FindFirst(pattern, data, false);
}

WINPLAT_EXTERN_C WINPLAT_API HANDLE WINAPI
FindFirstFileExA(LPCSTR pattern, FINDEX_INFO_LEVELS info_level, LPVOID data,
                 FINDEX_SEARCH_OPS search_op, LPVOID search_filter, DWORD additional_flags) {
    // Both information levels fill the same structure, so they are treated alike. Unsupported
    // searches, filters and flags are refused, not ignored.
    if ((info_level != FindExInfoStandard && info_level != FindExInfoBasic) ||
        search_op != FindExSearchNameMatch || search_filter != nullptr ||
        (additional_flags & ~FIND_FIRST_EX_EVERY_LINK) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return FindFirst(pattern, static_cast<LPWIN32_FIND_DATAA>(data),
                     (additional_flags & FIND_FIRST_EX_EVERY_LINK) != 0);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    FindHandles& handles = Handles();
    std::lock_guard lock(handles.mutex);
    auto* state = static_cast<FindState*>(find);
    // The handle is looked up by value before it is dereferenced. The lock stays held while the
    // entry is copied, so FindClose on another thread cannot free the state halfway.
    if (handles.live.count(state) == 0 || data == nullptr)
        return fail(data == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    // Reaching the end does not close the handle: further calls give the same error until
    // FindClose.
    if (state->next >= state->entries.size()) return fail(ERROR_NO_MORE_FILES);
    Fill(state->entries[state->next++], data);
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI FindClose(HANDLE find) {
    FindHandles& handles = Handles();
    std::unique_lock lock(handles.mutex);
    auto* state = static_cast<FindState*>(find);
    // Erasing is both the test and the claim: if two threads close the same handle, one gets 1 and
    // deletes, the other gets 0 and an error.
    if (handles.live.erase(state) == 0) return fail(ERROR_INVALID_HANDLE);
    lock.unlock();
    delete state;
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI DeleteFileA(LPCSTR path) {
    if (path == nullptr) return fail(ERROR_INVALID_PARAMETER);
    const NtPathResolution r = ResolveNtPath(path);
    if (r.error != ERROR_SUCCESS) return fail(r.error);
    struct statx st;
    // Links are followed for the checks, so a link to a directory or to a read-only file is
    // refused, yet unlink removes the link and not its target. A link that points nowhere fails
    // this lookup and goes straight to unlink.
    if (StatAt(AT_FDCWD, r.linux_path.c_str(), true, st) == 0) {
        if (S_ISDIR(st.stx_mode)) return fail(ERROR_ACCESS_DENIED);
        // Linux decides an unlink by the directory's permissions, not the file's, so the read-only
        // rule has to be enforced here.
        if ((AttributesOf(st, LastName(r)) & FILE_ATTRIBUTE_READONLY) != 0)
            return fail(ERROR_ACCESS_DENIED);
    }
    if (unlink(r.linux_path.c_str()) != 0) return fail(Win32ErrorFromErrno(errno));
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
    constexpr DWORD kKnown = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                             MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_WRITE_THROUGH;
    if (existing == nullptr || (flags & ~kKnown) != 0) return fail(ERROR_INVALID_PARAMETER);
    // Tested before the null target, so a request to delete at the next start, which passes no
    // target, gets this error and not ERROR_INVALID_PARAMETER.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return fail(ERROR_NOT_SUPPORTED);
    if (target == nullptr) return fail(ERROR_INVALID_PARAMETER);
    const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    const bool sync = flags & MOVEFILE_WRITE_THROUGH;

    const NtPathResolution from = ResolveNtPath(existing);
    if (from.error != ERROR_SUCCESS) return fail(from.error);
    if (from.is_root) return fail(ERROR_ACCESS_DENIED);
    NtPathResolution to = ResolveNtPath(target);
    // ERROR_FILE_NOT_FOUND is the normal case of a free target name; linux_path is still used as
    // the destination then.
    if (to.error != ERROR_SUCCESS && to.error != ERROR_FILE_NOT_FOUND) return fail(to.error);
    if (to.is_root) return fail(ERROR_ACCESS_DENIED);

    struct stat source_st, target_st;
    // lstat describes a link itself, in keeping with rename, which moves the link and not what it
    // points to.
    if (lstat(from.linux_path.c_str(), &source_st) != 0) return fail(Win32ErrorFromErrno(errno));
    std::string destination = to.linux_path;
    bool target_exists = to.error == ERROR_SUCCESS;
    if (target_exists && lstat(destination.c_str(), &target_st) == 0 &&
        target_st.st_dev == source_st.st_dev && target_st.st_ino == source_st.st_ino) {
        // The target is the source under another spelling: a change of letter case only.
        const std::string_view typed(target);
        const std::string_view typed_name = typed.substr(typed.find_last_of("\\/") + 1);
        // Resolution led to the existing spelling, so the last component is replaced by the one
        // typed: moving "A.txt" to "a.txt" first resolves to "A.txt" and then gets "a.txt" back.
        // Clearing target_exists lets this pass without MOVEFILE_REPLACE_EXISTING.
        destination =
            destination.substr(0, destination.find_last_of('/') + 1) + std::string(typed_name);
        if (destination == from.linux_path) return TRUE;
        target_exists = false;
    }
    if (target_exists) {
        if (!replace) return fail(ERROR_ALREADY_EXISTS);
        struct stat followed;
        // The target is judged through links, so a link to a directory or to a file without write
        // bits is refused like the object itself. A link that points nowhere passes and is
        // replaced.
        if (stat(destination.c_str(), &followed) == 0 &&
            (S_ISDIR(followed.st_mode) || (followed.st_mode & 0222) == 0))
            return fail(ERROR_ACCESS_DENIED);
        if (S_ISDIR(source_st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    }

    // Plain rename swaps out the existing target in one step. For a free name the refusing variant
    // is used, so a file that appeared since the resolution is not overwritten.
    const int moved = target_exists ? rename(from.linux_path.c_str(), destination.c_str())
                                    : RenameNoReplace(from.linux_path, destination);
    if (moved == 0) {
        if (sync) SyncDirectory(destination);
        return TRUE;
    }
    if (errno != EXDEV) return fail(Win32ErrorFromErrno(errno));
    // Only a move across file systems gets here, and only a regular file is copied; directories
    // and links fail even with MOVEFILE_COPY_ALLOWED.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(source_st.st_mode))
        return fail(ERROR_NOT_SAME_DEVICE);

    const std::string dir =
        destination.substr(0, std::max<std::size_t>(1, destination.find_last_of('/')));
    // The copy is made in the target's directory so that the last step is again a rename within
    // one file system: the target name shows the old file or the complete new one, never a partial
    // copy.
    const std::string temp = CopyToTemporary(from.linux_path, dir, sync);
    if (temp.empty()) return fail(Win32ErrorFromErrno(errno));
    const int placed = target_exists ? rename(temp.c_str(), destination.c_str())
                                     : RenameNoReplace(temp, destination);
    if (placed != 0) {
        // errno is saved because removing the temporary file may overwrite it.
        const int err = errno;
        unlink(temp.c_str());
        return fail(Win32ErrorFromErrno(err));
    }
    // With write-through, the new directory entry is synced before the source is unlinked, so that
    // a crash in between leaves at least one of the two names on disk.
    if (sync) SyncDirectory(destination);
    // The copy is in place; a source that cannot be removed is reported, and nothing is lost.
    if (unlink(from.linux_path.c_str()) != 0) return fail(Win32ErrorFromErrno(errno));
    return TRUE;
}
