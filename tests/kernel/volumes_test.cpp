/*
 * Checks the drive and volume calls against folders mapped as drive letters. Tests map further
 * letters onto missing folders, /proc or /sys to get the unusual cases. Two helpers wrap the calls
 * whose results take several steps to collect, DriveStrings for the list of roots and Volume for
 * the facts about one volume. The central rule is that a volume is called NTFS when it can really
 * store a security descriptor as an extended attribute, and is otherwise named after its file
 * system.
 */
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "drive_fixture.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

// Asks for the size first and then fills a buffer of that size. The first answer counts the final
// null and the second does not, hence the difference of one: 13 and 12 for three drives.
std::string DriveStrings() {
    const DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    std::string buffer(needed, '?');
    const DWORD written = GetLogicalDriveStringsA(needed, buffer.data());
    EXPECT_EQ(written + 1, needed);
    return buffer;
}

TEST_F(DriveTest, LogicalDrivesAreTheMappedLetters) {
    // Each letter is one bit counted from A, so C, D and T are bits 2, 3 and 19.
    machine::MapDrive('D', Linux(""));
    // A fresh machine maps C: to "/"; T: and D: are the fixture's.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 19));
    // The explicit length keeps the embedded nulls: three entries of four bytes and the closing
    // null make 13.
    EXPECT_EQ(DriveStrings(), std::string("c:\\\0d:\\\0t:\\\0\0", 13));

    // Eight bytes would hold one whole entry, but a list that does not fit must not be written in
    // part.
    char small[8];
    std::memset(small, '?', sizeof(small));
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof(small), small), 13u);  // the size needed
    EXPECT_EQ(small[0], '?');                                       // and nothing written

    machine::UnmapDrive('D');
    EXPECT_EQ(DriveStrings(), std::string("c:\\\0t:\\\0\0", 9));
}

TEST_F(DriveTest, DriveTypes) {
    Dir("sub");
    // The letter is mapped while its folder is missing, which must look the same as a letter that
    // is not mapped.
    machine::MapDrive('G', Linux("gone"));
    machine::MapDrive('P', "/proc");
    // A root may be given with a backslash, a slash or no separator. A directory below the root is
    // no root, even though it exists. /proc counts as fixed like an ordinary folder.
    struct {
        const char* root;
        UINT type;
    } cases[] = {
        {"T:\\", DRIVE_FIXED},
        {"t:", DRIVE_FIXED},
        {"T:/", DRIVE_FIXED},
        {"P:\\", DRIVE_FIXED},
        {"Q:\\", DRIVE_NO_ROOT_DIR},
        {"G:\\", DRIVE_NO_ROOT_DIR},
        {"T:\\sub\\", DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(GetDriveTypeA(c.root), c.type);
    }
}

struct VolumeFacts {
    DWORD ok;
    std::string name;
    DWORD flags = 0;
    DWORD error = 0;
};

// Collects one GetVolumeInformationA call, so tests can check success and failure through the same
// record.
VolumeFacts Volume(const char* root) {
    VolumeFacts v;
    // Starts as "x" so that the empty label expected below must have been written by the call.
    char label[32] = "x";
    char fs[32] = "";
    DWORD serial = 0, max_component = 0;
    SetLastError(0);
    v.ok = GetVolumeInformationA(root, label, sizeof(label), &serial, &max_component, &v.flags, fs,
                                 sizeof(fs));
    // Read straight after the call, before anything else can change the last error.
    v.error = GetLastError();
    v.name = fs;
    if (v.ok) {
        EXPECT_STREQ(label, "");
        EXPECT_EQ(max_component, 255u);
    }
    return v;
}

TEST_F(DriveTest, VolumeThatKeepsDescriptorsIsNtfs) {
    // The drive folder is on a file system with user extended attributes (as the security
    // descriptors of every test need).
    ASSERT_EQ(setxattr(folder_.c_str(), "user.ntsd", "x", 1, 0), 0) << "no user xattrs here";
    // The attribute was set just to prove the file system accepts it. It has to go again, because
    // the test ends by checking that the folder carries none.
    ASSERT_EQ(removexattr(folder_.c_str(), "user.ntsd"), 0);
    const VolumeFacts v = Volume("T:\\");
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.name, "NTFS");
    EXPECT_EQ(v.flags & FS_PERSISTENT_ACLS, FS_PERSISTENT_ACLS);
    EXPECT_EQ(v.flags & FS_CASE_IS_PRESERVED, FS_CASE_IS_PRESERVED);
    // The probe left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 0);
    // Asking with size 0 returns the length of a stored value, so -1 means that no descriptor is
    // there.
    EXPECT_EQ(getxattr(folder_.c_str(), "user.ntsd", nullptr, 0), -1);
}

TEST_F(DriveTest, VolumeThatRefusesDescriptorsIsNamedByItsType) {
    // proc refuses user extended attributes outright.
    ASSERT_EQ(getxattr("/proc", "user.ntsd", nullptr, 0), -1);
    // errno separates the two kinds of refusal: ENOTSUP means attributes are not supported at all,
    // ENODATA in the sysfs test means none is stored.
    ASSERT_EQ(errno, ENOTSUP);
    machine::MapDrive('P', "/proc");
    const VolumeFacts v = Volume("P:\\");
    ASSERT_TRUE(v.ok);
    // The name is the file system type in capitals.
    EXPECT_EQ(v.name, "PROC");
    EXPECT_EQ(v.flags & FS_PERSISTENT_ACLS, 0u);
}

TEST_F(DriveTest, VolumeThatReadsAsHavingNoDescriptorButStoresNoneIsNotNtfs) {
    // sysfs answers a read of user.ntsd with "none stored", refuses every write of one, and lets
    // nobody create a file to try on: reading alone would call it NTFS.
    struct statfs fs {};
    // Sandboxes and containers may lack a real sysfs, so the type is checked and the test skipped
    // without one.
    if (statfs("/sys", &fs) != 0 || fs.f_type != SYSFS_MAGIC) GTEST_SKIP() << "no sysfs at /sys";
    ASSERT_EQ(getxattr("/sys", "user.ntsd", nullptr, 0), -1);
    ASSERT_EQ(errno, ENODATA);
    machine::MapDrive('Y', "/sys");
    const VolumeFacts v = Volume("Y:\\");
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.name, "SYSFS");
    EXPECT_EQ(v.flags & FS_PERSISTENT_ACLS, 0u);
}

TEST_F(DriveTest, VolumeErrors) {
    Dir("sub");
    EXPECT_EQ(Volume("Q:\\").error, ERROR_PATH_NOT_FOUND);
    // The trailing backslash makes this a well-formed root name that is not a root. Without it, as
    // in T:\sub below, the name itself is refused.
    EXPECT_EQ(Volume("T:\\sub\\").error, ERROR_DIR_NOT_ROOT);
    // A root is named with its backslash.
    EXPECT_EQ(Volume("T:").error, ERROR_INVALID_NAME);
    EXPECT_EQ(Volume("T:\\sub").error, ERROR_INVALID_NAME);
    EXPECT_EQ(Volume("").error, ERROR_INVALID_NAME);
    // Room for three characters and the null, while "NTFS" needs five bytes.
    char fs[4];
    SetLastError(0);
    EXPECT_FALSE(
        GetVolumeInformationA("T:\\", nullptr, 0, nullptr, nullptr, nullptr, fs, sizeof(fs)));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(DriveTest, DiskFreeSpaceOfTheMappedFolder) {
    DWORD per_cluster = 0, sector = 0, free_clusters = 0, total_clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &per_cluster, &sector, &free_clusters, &total_clusters));
    struct statvfs vfs;
    ASSERT_EQ(statvfs(folder_.c_str(), &vfs), 0);
    // Widened before multiplying, since the byte counts of a large disk do not fit in 32 bits.
    const std::uint64_t cluster = std::uint64_t{per_cluster} * sector;
    EXPECT_EQ(sector, 512u);
    const std::uint64_t total = cluster * total_clusters;
    const std::uint64_t expected = std::uint64_t{vfs.f_blocks} * vfs.f_frsize;
    EXPECT_LE(total, expected);
    // For example, 5 clusters of 4096 bytes become 2 of 8192 when halved: 4096 bytes are lost,
    // less than one of the new clusters.
    EXPECT_LT(expected - total, cluster);  // counts halved to fit lose at most one cluster
    EXPECT_LE(free_clusters, total_clusters);

    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &per_cluster, &sector, &free_clusters, &total_clusters));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
