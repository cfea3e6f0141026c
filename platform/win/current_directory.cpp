// The current directory: GetCurrentDirectoryA and SetCurrentDirectoryA over the Linux working
// directory, GetFullPathNameA, and the relative paths that the path resolver takes from it.
#include "current_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "drive_table.h"
#include "last_error.h"
#include "win/files.h"
#include "win/nt_path.h"

namespace winplat {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

namespace {

// The drive folders with their links resolved, as getcwd reports the working directory; kept
// for as long as the drive table stays the same.
std::array<std::string, 26> RealFolders(const std::shared_ptr<const drives::Table>& table) {
    static std::mutex mutex;
    // These objects are never destroyed, so calls made while the program shuts down still find
    // them.
    static auto* cached_table = new std::shared_ptr<const drives::Table>;
    static auto* cached = new std::array<std::string, 26>;
    std::lock_guard lock(mutex);
    // Comparing pointers is enough because the cache holds a reference to its table: that table
    // stays alive, and a new one cannot appear at the same address.
    if (*cached_table != table) {
        std::array<std::string, 26> fresh;
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            if (table->folders[i].empty()) continue;
            char real[PATH_MAX];
            // A folder that cannot be resolved stays empty, which CurrentNtDirectory treats like
            // an unmapped letter.
            if (realpath(table->folders[i].c_str(), real) != nullptr) fresh[i] = real;
        }
        *cached = fresh;
        *cached_table = table;
    }
    // Returned by value, so the caller's copy is made under the lock and later refreshes do not
    // affect it.
    return *cached;
}

// Whether `dir` is `folder` or lies below it; `rest` is what follows, without its "/".
bool Below(const std::string& dir, const std::string& folder, std::string& rest) {
    // The root already ends in the separator, so the test for a "/" behind the folder name would
    // fail for it. "/home/u" gives "home/u".
    if (folder == "/") {
        rest = dir.substr(1);
        return true;
    }
    if (dir.compare(0, folder.size(), folder) != 0) return false;
    if (dir.size() == folder.size()) {
        rest.clear();
        return true;
    }
    // A shared prefix is not enough: "/mnt/data2" does not lie below "/mnt/data".
    if (dir[folder.size()] != '/') return false;
    rest = dir.substr(folder.size() + 1);
    return true;
}

}  // namespace

// "x\y" and "\x" both need the current directory, the second for its drive alone. An empty path
// counts as not relative, so callers that test here first never pass one to
// AbsoluteFromCurrentDirectory, which reads the first character.
bool IsCurrentDirectoryRelative(std::string_view path) {
    if (path.empty()) return false;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return false;  // UNC
    if (path.size() >= 2 && path[1] == ':' && drives::LetterIndex(path[0]) >= 0) return false;
    return true;
}

// Translates the Linux working directory back into a drive path and returns an error code, writing
// `out` only on success. With T: on /tmp/t, the directory /tmp/t/a/b becomes "T:\a\b".
DWORD CurrentNtDirectory(std::string& out) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        // getcwd reports ENOENT when the working directory itself has been removed.
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
    }
    const auto table = drives::Current();
    if (table->error != ERROR_SUCCESS) return table->error;
    const std::array<std::string, 26> folders = RealFolders(table);
    const std::string dir = cwd;
    // A later letter replaces this one only if its folder is strictly longer, so of two letters on
    // the same folder the first in the alphabet wins.
    int letter = -1;
    std::string rest;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::string below;
        if (folders[i].empty() || !Below(dir, folders[i], below)) continue;
        // The drive mapped closest to the directory names it: "T:\x" rather than "C:\tmp\t\x".
        if (letter < 0 || folders[i].size() > folders[static_cast<std::size_t>(letter)].size()) {
            letter = static_cast<int>(i);
            rest = below;
        }
    }
    // The working directory lies outside all mapped folders, so no drive path can name it.
    if (letter < 0) return ERROR_PATH_NOT_FOUND;
    std::string nt = std::string(1, static_cast<char>('A' + letter)) + ":\\";
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string_view name(rest.data() + start, end - start);
        // One name that NT rules do not allow fails the whole call, as a path containing it could
        // not be expressed.
        if (!IsNtName(name)) return ERROR_PATH_NOT_FOUND;
        // The drive root already ends in a backslash, so the first name gets none and later ones
        // do.
        if (nt.back() != '\\') nt += '\\';
        nt += name;
        start = end + 1;
    }
    out = std::move(nt);
    return ERROR_SUCCESS;
}

// The path must not be empty. From "T:\a", "x" gives "T:\a\x" and "\x" gives "T:\x". Parts such as
// ".." are kept as they are; GetFullPathNameA folds them afterwards.
DWORD AbsoluteFromCurrentDirectory(std::string_view path, std::string& out) {
    std::string current;
    const DWORD error = CurrentNtDirectory(current);
    if (error != ERROR_SUCCESS) return error;
    if (IsSeparator(path[0])) {
        out = current.substr(0, 2);  // "\x" lies below the root of the current drive
    } else {
        out = current;
        if (out.back() != '\\') out += '\\';
    }
    out += path;
    return ERROR_SUCCESS;
}

}  // namespace winplat

DWORD WINAPI GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer) {
    std::string current;
    const DWORD error = winplat::CurrentNtDirectory(current);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    const auto needed = static_cast<DWORD>(current.size() + 1);
    // The size reported here includes the terminator, while success returns the length without it.
    // For "T:\a" a buffer of 4 returns 5 and one of 5 returns 4, so a result below the buffer
    // length means success.
    if (buffer == nullptr || buffer_length < needed) return needed;
    std::memcpy(buffer, current.c_str(), needed);
    return needed - 1;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr) return winplat::fail(ERROR_INVALID_PARAMETER);
    const winplat::NtPathResolution r = winplat::ResolveNtPath(path);
    if (r.error != ERROR_SUCCESS) return winplat::fail(r.error);
    struct stat st;
    if (stat(r.linux_path.c_str(), &st) != 0) return winplat::fail(winplat::Win32ErrorFromErrno(errno));
    // Tested before chdir so that a plain file gets this specific error.
    if (!S_ISDIR(st.st_mode)) return winplat::fail(ERROR_DIRECTORY);
    // The working directory belongs to the process, so the change affects all its threads and
    // every relative path resolved from now on.
    if (chdir(r.linux_path.c_str()) != 0) return winplat::fail(winplat::Win32ErrorFromErrno(errno));
    return TRUE;
}

// Works on the text alone, apart from reading the current directory, and does not test whether the
// path exists. "T:\a\.\b\..\c" becomes "T:\a\c" with the file part "c".
DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD buffer_length, LPSTR buffer, LPSTR* file_part) {
    if (path == nullptr || *path == '\0') {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string absolute = path;
    if (winplat::IsCurrentDirectoryRelative(absolute)) {
        const DWORD error = winplat::AbsoluteFromCurrentDirectory(path, absolute);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return 0;
        }
    }
    // The prefix that ".." never climbs above: "X:" or "\\server\share".
    std::string prefix;
    std::size_t at = 0;
    // Reading the second character is in range: a path that is not relative has at least two, and
    // one completed above starts with a drive.
    if (absolute[1] == ':') {
        prefix = absolute.substr(0, 2);
        at = 2;
    } else {
        int seen = 0;
        at = 2;
        while (at < absolute.size()) {
            while (at < absolute.size() && winplat::IsSeparator(absolute[at])) ++at;
            const std::size_t start = at;
            while (at < absolute.size() && !winplat::IsSeparator(absolute[at])) ++at;
            if (at > start) prefix += "\\" + absolute.substr(start, at - start);
            // Stops after server and share, so the rest is treated as ordinary names.
            // "\\srv\share\d" collects "\srv\share" here, and one more backslash in front
            // completes the prefix.
            if (++seen == 2) break;
        }
        prefix = "\\" + prefix;
    }
    std::vector<std::string> names;
    while (at < absolute.size()) {
        while (at < absolute.size() && winplat::IsSeparator(absolute[at])) ++at;
        const std::size_t start = at;
        while (at < absolute.size() && !winplat::IsSeparator(absolute[at])) ++at;
        const std::string name = absolute.substr(start, at - start);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // At the root there is nothing left to remove, so "T:\.." stays "T:\".
            if (!names.empty()) names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    std::string full = prefix;
    for (const std::string& name : names) full += "\\" + name;
    const bool trailing = winplat::IsSeparator(absolute.back());
    // A bare prefix needs the backslash to name the root; otherwise it is added only if the input
    // ended in a separator.
    if (names.empty() || trailing) full += "\\";
    const auto needed = static_cast<DWORD>(full.size() + 1);
    if (buffer == nullptr || buffer_length < needed) return needed;
    std::memcpy(buffer, full.c_str(), needed);
    // The file part points into the caller's buffer, so it is set only after a successful copy. It
    // is null for a root or a path with a trailing separator, where no last name stands at the
    // end.
    if (file_part != nullptr)
        *file_part = names.empty() || trailing ? nullptr : buffer + full.size() - names.back().size();
    return needed - 1;
}
