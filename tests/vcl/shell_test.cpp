/*
 * Checks the shell calls for file information, system icons and folder browsing against two mapped
 * drives. Paths go in as Windows paths, and the answers are compared with the folders and files
 * the fixture created, while the dialog hook supplies the chosen folder. Handles and item lists
 * returned by the calls belong to the test, which releases them.
 */
#include "win/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_machine.h"
#include "vcl/dialogs.h"
#include "vcl/img_list.h"
#include "win/com.h"
#include "win/files.h"

namespace fs = std::filesystem;

namespace {
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c_ = machine_.MapDrive('C');
        d_ = machine_.MapDrive('D');
        // Reports gives Data a sub-folder, and Data gives one to drive C. Drive D holds just a
        // file, so it must lack the sub-folder attribute.
        fs::create_directories(fs::path(c_) / "Data" / "Reports");
        std::ofstream(fs::path(c_) / "Data" / "q1.xls") << "x";
        std::ofstream(fs::path(d_) / "only-a-file.txt") << "x";
    }
    TempMachine machine_;
    std::string c_, d_;
};
}  // namespace

TEST_F(ShellTest, FileInfoOfDrivesFoldersAndFiles) {
    const UINT info = SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
    // The type reported depends on where the temporary folder lives, so the expected icon is
    // chosen at run time.
    int fixed = GetDriveTypeA("C:\\") == DRIVE_RAMDISK ? siDriveRAM : siDriveFixed;
    struct Case {
        const char* path;
        // Added to the common flags for this case only, as with the open-folder icon for Reports.
        UINT extra;
        bool found;
        const char* name;
        int icon;
        DWORD attributes;
    } cases[] = {
        {"C:\\", 0, true, "(C:)", fixed, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER},
        {"c:", 0, true, "(C:)", fixed, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER},
        {"D:\\", 0, true, "(D:)", fixed, SFGAO_FOLDER | SFGAO_FILESYSTEM},
        {"Q:\\", 0, false, "", siNone, 0},
        {"C:\\DATA\\", 0, true, "Data", siFolder,
         SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER},
        {"C:\\Data\\Reports", SHGFI_OPENICON, true, "Reports", siFolderOpen,
         SFGAO_FOLDER | SFGAO_FILESYSTEM},
        {"C:\\Data\\q1.xls", 0, true, "q1.xls", siFile, SFGAO_FILESYSTEM},
        {"C:\\Data\\missing", 0, false, "", siNone, 0},
    };
    for (const Case& c : cases) {
        // Nothing fills this in beforehand, so the empty name, siNone and zero attributes expected
        // for a missing path must be written by the call itself.
        SHFILEINFOA sfi;
        DWORD_PTR result = SHGetFileInfoA(c.path, 0, &sfi, sizeof sfi, info | c.extra);
        EXPECT_EQ(result != 0, c.found) << c.path;
        EXPECT_STREQ(sfi.szDisplayName, c.name) << c.path;
        EXPECT_EQ(sfi.iIcon, c.icon) << c.path;
        EXPECT_EQ(sfi.dwAttributes, c.attributes) << c.path;
    }
}

TEST_F(ShellTest, TheSystemImageListAndIconHandles) {
    SHFILEINFOA sfi;
    // With SHGFI_SYSICONINDEX the return value is the handle of the system image list and not just
    // a success flag, hence the cast.
    auto handle = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    TImageList* list = TImageList::FromHandle(handle);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Width(), 16);
    // The icon indexes start at zero and siComputer is the highest, so the list holds one more
    // than its value.
    EXPECT_EQ(list->Count(), siComputer + 1);
    auto large = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_LARGEICON));
    ASSERT_NE(TImageList::FromHandle(large), nullptr);
    EXPECT_EQ(TImageList::FromHandle(large)->Width(), 32);

    ASSERT_NE(SHGetFileInfoA("C:\\", 0, &sfi, sizeof sfi, SHGFI_ICON | SHGFI_SMALLICON), 0u);
    ASSERT_NE(sfi.hIcon, nullptr);
    // An icon asked for with SHGFI_ICON is the caller's to destroy.
    EXPECT_TRUE(DestroyIcon(sfi.hIcon));
    EXPECT_FALSE(DestroyIcon(nullptr));
}

TEST_F(ShellTest, ItemListsGiveNtPathsOnlyForFolders) {
    TDialogHook::PushFolder("C:\\Data\\");
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    // The browse call has no length argument for this buffer; by the shell's convention it must
    // hold MAX_PATH characters.
    info.pszDisplayName = name;
    info.lpszTitle = "Pick";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    ASSERT_NE(item, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    // The trailing backslash of the queued folder is gone from the path.
    EXPECT_STREQ(path, "C:\\Data");
    CoTaskMemFree(item);

    // An asterisk stands for a choice without a file system path: an item list comes back, but it
    // cannot be turned into a path.
    TDialogHook::PushFolder("*");
    item = SHBrowseForFolderA(&info);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(SHGetPathFromIDListA(item, path));
    // The buffer still held the earlier path, so this shows that a failed conversion empties it.
    EXPECT_STREQ(path, "");
    CoTaskMemFree(item);
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);  // nothing queued: cancelled
    // The handle belongs to no open browser window, so the message has no effect and the result is
    // zero.
    EXPECT_EQ(SendBrowserMessageA(reinterpret_cast<HWND>(0x1), BFFM_SETSELECTIONA, TRUE, 0), 0);
}
