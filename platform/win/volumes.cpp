// Drives and volumes: which letters are mapped, what kind of drive each is, and the facts of the
// Linux file system beneath the mapped folder.
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drive_table.h"
#include "last_error.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

using winplat::fail;
using winplat::NtPathResolution;

constexpr const char* kDescriptorAttribute = "user.ntsd";

struct Mount {
    dev_t device = 0;
    std::string point;
    std::string type;
};

// "\040" and friends in /proc/self/mountinfo stand for the octal character.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<Mount> ReadMounts() {
    std::vector<Mount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, field;
        fields >> id >> parent >> numbers >> root >> point;
        while (fields >> field && field != "-") {
        }
        Mount m;
        fields >> m.type;
        unsigned major_no = 0, minor_no = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &major_no, &minor_no) != 2) continue;
        m.device = makedev(major_no, minor_no);
        m.point = Unescape(point);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool UnderMountPoint(const std::string& path, const std::string& point) {
    if (point == "/") return true;
    return path.compare(0, point.size(), point) == 0 &&
           (path.size() == point.size() || path[point.size()] == '/');
}

// The file system type of the mount that holds `folder` ("" when it cannot be told).
std::string FileSystemType(const std::string& folder, dev_t device) {
    char real[PATH_MAX];
    const std::string path = realpath(folder.c_str(), real) ? std::string(real) : folder;
    const Mount* best = nullptr;
    bool best_by_device = false;
    // The deepest mount point above the folder, preferring mounts of the folder's own device
    // (the later of equal ones: it is the one on top).
    const std::vector<Mount> mounts = ReadMounts();
    for (const Mount& m : mounts) {
        if (!UnderMountPoint(path, m.point)) continue;
        const bool by_device = m.device == device;
        if (best == nullptr || (by_device && !best_by_device) ||
            (by_device == best_by_device && m.point.size() >= best->point.size())) {
            best = &m;
            best_by_device = by_device;
        }
    }
    return best ? best->type : std::string();
}

bool IsNetworkType(const std::string& type) {
    static const char* const kNetwork[] = {
        "nfs",         "nfs4",       "cifs",       "smb3",           "smbfs",     "ncpfs",
        "afs",         "9p",         "ceph",       "coda",           "glusterfs", "lustre",
        "gpfs",        "davfs",      "fuse.sshfs", "fuse.glusterfs", "fuse.s3fs", "fuse.rclone",
        "fuse.davfs2", "fuse.cephfs"};
    for (const char* t : kNetwork)
        if (type == t) return true;
    return false;
}

bool IsRemovableDevice(dev_t device) {
    char link[64];
    std::snprintf(link, sizeof(link), "/sys/dev/block/%u:%u", major(device), minor(device));
    char real[PATH_MAX];
    if (realpath(link, real) == nullptr) return false;
    std::string dir = real;
    // A partition's flag is its disk's.
    if (access((dir + "/partition").c_str(), F_OK) == 0) dir = dir.substr(0, dir.find_last_of('/'));
    std::ifstream flag(dir + "/removable");
    int removable = 0;
    flag >> removable;
    return removable == 1;
}

// Whether files of this file system can keep a security descriptor: user.ntsd can be read and
// written. Asked once per device and process.
bool ProbeDescriptorStore(const std::string& folder) {
    // Reading is asked of the folder itself; writing of a file of our own, never of the folder's
    // own attribute, which a concurrent writer could be changing.
    const bool readable = getxattr(folder.c_str(), kDescriptorAttribute, nullptr, 0) >= 0 ||
                          errno == ENODATA || errno == ERANGE;
    if (!readable && errno == ENOTSUP) return false;
    // An unnamed file nobody else sees, else a named one where unnamed files are not supported.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    std::string named;
    if (fd < 0) {
        std::random_device random;
        for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
            named = folder + (folder == "/" ? "" : "/") + ".ntsd-probe-" + std::to_string(random());
            fd = open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) named.clear();
    }
    if (fd < 0) {
        // Nothing can be created here: judge by reading alone, except on sysfs, which answers
        // every read of a user attribute with "none stored" and refuses to store one.
        struct statfs fs {};
        return readable && !(statfs(folder.c_str(), &fs) == 0 && fs.f_type == SYSFS_MAGIC);
    }
    constexpr char kProbe[] = "probe";
    const bool written = fsetxattr(fd, kDescriptorAttribute, kProbe, sizeof(kProbe) - 1, 0) == 0;
    const int write_error = errno;
    bool read_back = false;
    if (written) {
        char buffer[sizeof(kProbe)];
        read_back = fgetxattr(fd, kDescriptorAttribute, buffer, sizeof(buffer)) ==
                    static_cast<ssize_t>(sizeof(kProbe) - 1);
    }
    close(fd);
    if (!named.empty()) unlink(named.c_str());
    if (written) return read_back;
    // Full, but able to keep them.
    return write_error == ENOSPC || write_error == EDQUOT;
}

bool CanKeepDescriptors(const std::string& folder, dev_t device) {
    static std::mutex mutex;
    static std::map<dev_t, bool>* cache = new std::map<dev_t, bool>;
    {
        std::lock_guard lock(mutex);
        const auto it = cache->find(device);
        if (it != cache->end()) return it->second;
    }
    const bool capable = ProbeDescriptorStore(folder);
    std::lock_guard lock(mutex);
    cache->emplace(device, capable);
    return capable;
}

// The Linux folder of a root argument ("C:", "C:\", "C:/", "\\SERVER\share\"; NULL is C:).
struct Root {
    DWORD error = ERROR_SUCCESS;
    std::string folder;
    bool unc = false;
    dev_t device = 0;  // of the folder, with ERROR_SUCCESS
};

Root ResolveRoot(LPCSTR root) {
    Root result;
    const std::string path = root == nullptr ? std::string("C:\\") : std::string(root);
    const NtPathResolution r = winplat::ResolveNtPath(path);
    result.unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                 (path[1] == '\\' || path[1] == '/');
    if (r.error == ERROR_SUCCESS && !r.is_root) {
        result.error = ERROR_DIR_NOT_ROOT;
    } else if (r.error == ERROR_FILE_NOT_FOUND) {
        result.error = ERROR_DIR_NOT_ROOT;  // "C:\missing\" is not a root either
    } else {
        result.error = r.error;
    }
    result.folder = r.linux_path;
    result.device = static_cast<dev_t>(r.root_device);
    return result;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLogicalDrives() {
    const auto table = winplat::drives::Current();
    if (table->error != ERROR_SUCCESS) {
        SetLastError(table->error);
        return 0;
    }
    DWORD mask = 0;
    for (std::size_t i = 0; i < table->folders.size(); ++i)
        if (!table->folders[i].empty()) mask |= DWORD{1} << i;
    return mask;
}

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetLogicalDriveStringsA(DWORD buffer_length,
                                                                  LPSTR buffer) {
    const auto table = winplat::drives::Current();
    if (table->error != ERROR_SUCCESS) {
        SetLastError(table->error);
        return 0;
    }
    std::string strings;
    for (std::size_t i = 0; i < table->folders.size(); ++i) {
        if (table->folders[i].empty()) continue;
        strings += static_cast<char>('a' + i);
        strings += ":\\";
        strings += '\0';
    }
    const auto needed = static_cast<DWORD>(strings.size() + 1);
    if (buffer == nullptr || buffer_length < needed) return needed;
    std::memcpy(buffer, strings.data(), strings.size());
    buffer[strings.size()] = '\0';
    return needed - 1;
}

WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI GetDriveTypeA(LPCSTR root) {
    const Root r = ResolveRoot(root);
    if (r.error == ERROR_INVALID_NAME || r.error == ERROR_BAD_PATHNAME) return DRIVE_UNKNOWN;
    if (r.error != ERROR_SUCCESS) return DRIVE_NO_ROOT_DIR;
    if (r.unc) return DRIVE_REMOTE;
    struct stat st;
    if (stat(r.folder.c_str(), &st) != 0) return DRIVE_NO_ROOT_DIR;
    const std::string type = FileSystemType(r.folder, st.st_dev);
    if (IsNetworkType(type)) return DRIVE_REMOTE;
    if (type == "iso9660" || type == "udf") return DRIVE_CDROM;
    if ((type == "vfat" || type == "msdos") && IsRemovableDevice(st.st_dev)) return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI
GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size, LPDWORD serial_number,
                      LPDWORD max_component_length, LPDWORD file_system_flags,
                      LPSTR file_system_name, DWORD file_system_name_size) {
    // A root is named with its trailing backslash; "C:" alone is refused, as NT refuses it.
    if (root != nullptr) {
        const std::size_t length = std::strlen(root);
        if (length == 0 || (root[length - 1] != '\\' && root[length - 1] != '/'))
            return fail(ERROR_INVALID_NAME);
    }
    const Root r = ResolveRoot(root);
    if (r.error != ERROR_SUCCESS) return fail(r.error);
    // The resolution looked at the root folder already. The volume's own numbers only when asked:
    // a load of every object asks for the name alone.
    struct statvfs vfs {};
    const bool numbers = serial_number != nullptr || max_component_length != nullptr;
    if (numbers && statvfs(r.folder.c_str(), &vfs) != 0)
        return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : winplat::Win32ErrorFromErrno(errno));

    const bool keeps_descriptors = CanKeepDescriptors(r.folder, r.device);
    std::string name;
    if (keeps_descriptors) {
        name = "NTFS";
    } else {
        const std::string type = FileSystemType(r.folder, r.device);
        if (type == "vfat" || type == "msdos") {
            name = "FAT";
        } else {
            for (char c : type)
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (volume_name != nullptr && volume_name_size < 1) return fail(ERROR_INSUFFICIENT_BUFFER);
    if (file_system_name != nullptr && file_system_name_size < name.size() + 1)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    if (volume_name != nullptr) volume_name[0] = '\0';
    if (file_system_name != nullptr) std::memcpy(file_system_name, name.c_str(), name.size() + 1);
    if (serial_number != nullptr) {
        const auto id = static_cast<std::uint64_t>(vfs.f_fsid);
        *serial_number = static_cast<DWORD>(id ^ (id >> 32));
    }
    if (max_component_length != nullptr) *max_component_length = static_cast<DWORD>(vfs.f_namemax);
    if (file_system_flags != nullptr) {
        *file_system_flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                             (keeps_descriptors ? FILE_PERSISTENT_ACLS : 0);
    }
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectors_per_cluster,
                                                           LPDWORD bytes_per_sector,
                                                           LPDWORD free_clusters,
                                                           LPDWORD total_clusters) {
    const Root r = ResolveRoot(root);
    if (r.error != ERROR_SUCCESS) return fail(r.error);
    struct statvfs vfs;
    if (statvfs(r.folder.c_str(), &vfs) != 0)
        return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : winplat::Win32ErrorFromErrno(errno));
    std::uint64_t block = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    std::uint64_t sector = 512;
    std::uint64_t per_cluster = block / sector;
    if (per_cluster == 0) {
        sector = block;
        per_cluster = 1;
    }
    std::uint64_t total = vfs.f_blocks;
    std::uint64_t available = vfs.f_bavail;
    // Larger clusters, until the counts fit their 32 bits; the products stay the same.
    while (total > 0xFFFFFFFFull) {
        per_cluster *= 2;
        total /= 2;
        available /= 2;
    }
    if (sectors_per_cluster != nullptr) *sectors_per_cluster = static_cast<DWORD>(per_cluster);
    if (bytes_per_sector != nullptr) *bytes_per_sector = static_cast<DWORD>(sector);
    if (free_clusters != nullptr) *free_clusters = static_cast<DWORD>(available);
    if (total_clusters != nullptr) *total_clusters = static_cast<DWORD>(total);
    return TRUE;
}
