/*
 * Provides the shell calls for file icons and for choosing a folder on top of Qt. SHGetFileInfoA()
 * describes a drive, folder or file and points into two shared image lists, which the folder
 * browser uses as well. SHBrowseForFolderA() registers a browser under a made-up handle, runs the
 * dialog or asks the dialog hook, and returns an item list that SHGetPathFromIDListA() turns back
 * into a path. While it runs, the program's callback can reach the browser by passing that handle
 * to SendBrowserMessageA().
 */
#include "win/shell.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "vcl/dialogs.h"
#include "vcl/img_list.h"
#include "win/com.h"
#include "win/files.h"
#include "win/kernel.h"

// What an HICON points to: a heap object made by SHGetFileInfoA() and freed by DestroyIcon().
struct HICON__ {
    QIcon icon;
};

namespace {

// ---- the system image lists ----

struct SystemLists {
    // Both lists are filled in step, so one index means the same picture in either size.
    TImageList small{16, 16};
    TImageList large{32, 32};
};

SystemLists& Lists() {
    // Kept for the whole process: its pictures must not outlive the application in a destructor.
    static SystemLists& lists = *new SystemLists();
    static std::once_flag filled;
    // The fill happens on the first call only, so the application has to exist by then for the
    // lists to get pictures.
    std::call_once(filled, [] {
        // Pictures need the windowed program's application; without one the lists stay empty
        // and the indexes still mean what they mean.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        QStyle* style = QApplication::style();
        // The position in this table is the image index, and TSystemIcon values are used as such
        // indexes; moving or dropping an entry would shift the pictures after it.
        const QStyle::StandardPixmap pictures[] = {
            QStyle::SP_CustomBase,  // siNone: an empty picture
            QStyle::SP_FileIcon,     QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon,
            QStyle::SP_DriveHDIcon,  QStyle::SP_DriveFDIcon,   QStyle::SP_DriveCDIcon,
            QStyle::SP_DriveNetIcon, QStyle::SP_DriveHDIcon,   QStyle::SP_DriveHDIcon,
            QStyle::SP_ComputerIcon,
        };
        for (QStyle::StandardPixmap picture : pictures) {
            for (TImageList* list : {&lists.small, &lists.large}) {
                // The transparent pixmap is added for siNone too, as skipping it would move every
                // later index down by one.
                QPixmap pixmap(list->Width(), list->Height());
                pixmap.fill(Qt::transparent);
                if (picture != QStyle::SP_CustomBase)
                    pixmap = style->standardIcon(picture).pixmap(list->Width(), list->Height());
                list->Add(pixmap);
            }
        }
    });
    return lists;
}

// ---- paths ----

bool IsDriveRoot(const std::string& path) {
    // Accepts "C:", "C:\" and "C:/", but not "C:\Temp". The length is tested first, so the
    // characters read do exist.
    return (path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/'))) &&
           std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string WithBackslash(std::string path) {
    // An empty path stays empty and does not become the root "\".
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return path;
}

// Stops at three characters, so "C:\Temp\" becomes "C:\Temp" while "C:\" keeps the backslash that
// makes it a root.
std::string WithoutBackslash(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// Stops at the first real folder; "." and ".." do not count. A folder that cannot be listed counts
// as having none.
bool HasSubfolder(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((WithBackslash(folder) + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            found = true;
    } while (!found && FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

TSystemIcon DriveIcon(UINT type) {
    switch (type) {
        case DRIVE_FIXED:
            return siDriveFixed;
        case DRIVE_REMOVABLE:
            return siDriveRemovable;
        case DRIVE_CDROM:
            return siDriveCDROM;
        case DRIVE_REMOTE:
            return siDriveRemote;
        case DRIVE_RAMDISK:
            return siDriveRAM;
        default:
            return siDriveUnknown;
    }
}

// Expects a root that is not empty. A volume labelled DATA at "d:\" gives "DATA (D:)"; without a
// label it is "(D:)".
std::string DriveDisplayName(const std::string& root) {
    char label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr,
                               nullptr, 0))
        label[0] = '\0';
    std::string letters = {static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))),
                           ':'};
    return label[0] ? std::string(label) + " (" + letters + ")" : "(" + letters + ")";
}

// Cuts the text to size - 1 bytes and always ends it with a zero. The size must be at least 1,
// since 0 would wrap around in the subtraction.
void CopyText(char* target, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace

DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path_in, DWORD /*file_attributes*/, SHFILEINFOA* info,
                                UINT info_size, UINT flags) {
    // The result is 0 when the path is not found, the image list's handle with SHGFI_SYSICONINDEX,
    // and 1 otherwise.
    SystemLists& lists = Lists();
    TImageList& list = (flags & SHGFI_SMALLICON) ? lists.small : lists.large;
    std::string path = path_in ? path_in : "";
    // Cleared before the lookup, so a failed call leaves zeros and no old values. A structure that
    // is too small is treated as absent: nothing is written, but the return value still holds.
    if (info && info_size >= sizeof(SHFILEINFOA))
        std::memset(info, 0, sizeof(SHFILEINFOA));
    else
        info = nullptr;
    // An empty path can only ask for the image list itself.
    if (path.empty()) {
        if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(list.Handle());
        return 0;
    }

    TSystemIcon icon;
    std::string display;
    std::string type_name;
    DWORD attributes = 0;
    if (IsDriveRoot(path)) {
        // Brings "C:", "C:/" and "C:\" to the one form "C:\".
        std::string root = path.substr(0, 2) + "\\";
        UINT type = GetDriveTypeA(root.c_str());
        if (type == DRIVE_NO_ROOT_DIR) return 0;
        icon = DriveIcon(type);
        if (flags & SHGFI_DISPLAYNAME) display = DriveDisplayName(root);
        type_name = type == DRIVE_REMOTE  ? "Network Drive"
                    : type == DRIVE_CDROM ? "CD-ROM Disc"
                                          : "Local Disk";
        attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
        // Looking for sub-folders reads the disk, so it is done only when attributes are asked
        // for.
        if (flags & SHGFI_ATTRIBUTES) {
            // Media that may be absent are never touched: they might hold folders.
            bool touchable = type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK;
            if (!touchable || HasSubfolder(root)) attributes |= SFGAO_HASSUBFOLDER;
        }
    } else {
        // FindFirstFileA() looks up the folder's own entry, which takes a path without a closing
        // backslash.
        std::string plain = WithoutBackslash(path);
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(plain.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return 0;
        FindClose(find);
        bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        icon = folder ? ((flags & SHGFI_OPENICON) ? siFolderOpen : siFolder) : siFile;
        // The name from the directory entry, without the folders before it.
        display = data.cFileName;
        type_name = folder ? "File Folder" : "File";
        attributes = SFGAO_FILESYSTEM | (folder ? SFGAO_FOLDER : 0);
        if (folder && (flags & SHGFI_ATTRIBUTES) && HasSubfolder(plain))
            attributes |= SFGAO_HASSUBFOLDER;
    }
    if (info) {
        info->iIcon = icon;
        if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = attributes;
        if (flags & SHGFI_DISPLAYNAME)
            CopyText(info->szDisplayName, sizeof info->szDisplayName, display);
        if (flags & SHGFI_TYPENAME) CopyText(info->szTypeName, sizeof info->szTypeName, type_name);
        // The caller owns this icon and has to pass it to DestroyIcon().
        if (flags & SHGFI_ICON) info->hIcon = new HICON__{list.Icon(icon)};
    }
    if (flags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(list.Handle());
    return 1;
}

BOOL WINAPI DestroyIcon(HICON icon) {
    if (!icon) return FALSE;
    delete icon;
    return TRUE;
}

// ---- the folder browser ----

namespace {

constexpr std::uint32_t kItemMagic = 0x42574944;  // marks item lists made here
enum ItemKind : std::uint32_t { ikComputer = 0, ikFolder = 1 };

// Stands at the start of an item list made here; the path follows directly, closed by a zero.
struct ItemHeader {
    std::uint32_t magic;
    std::uint32_t kind;
};

// The block comes from CoTaskMemAlloc(), so it is freed with CoTaskMemFree(); null means no
// memory. For "C:\Temp" it takes 8 bytes of header, 7 of text and 1 for the zero, 16 in all.
LPITEMIDLIST MakeItem(ItemKind kind, const std::string& path) {
    auto* block = static_cast<char*>(CoTaskMemAlloc(sizeof(ItemHeader) + path.size() + 1));
    if (!block) return nullptr;
    ItemHeader header{kItemMagic, kind};
    std::memcpy(block, &header, sizeof header);
    std::memcpy(block + sizeof header, path.c_str(), path.size() + 1);
    return reinterpret_cast<LPITEMIDLIST>(block);
}

// A node's path with its closing backslash, or empty for My Computer, which is how that node is
// told from a real folder.
constexpr int kPathRole = Qt::UserRole;
// True once the node's sub-folders have been read.
constexpr int kReadRole = Qt::UserRole + 1;

// A dialog with a tree of drives and folders that is read from disk bit by bit: a node gets its
// children when it is first expanded or when SetSelection() passes through it. Each change of the
// current node goes through Changed(), which sets the OK button and informs the program's
// callback.
class FolderBrowser final : public QDialog {
  public:
    FolderBrowser(const BROWSEINFOA& info, QWidget* owner) : QDialog(owner), info_(info) {
        setObjectName("FolderBrowser");
        setWindowTitle("Browse for Folder");
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(QString::fromUtf8(info.lpszTitle ? info.lpszTitle : ""), this);
        title->setObjectName("Title");
        layout->addWidget(title);
        tree_ = new QTreeWidget(this);
        tree_->setObjectName("Folders");
        tree_->setHeaderHidden(true);
        tree_->setIconSize(QSize(16, 16));
        layout->addWidget(tree_);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        ok_ = new QPushButton("OK", this);
        ok_->setObjectName("OK");
        ok_->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("Cancel");
        buttons->addWidget(ok_);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(tree_, &QTreeWidget::itemExpanded, this,
                [this](QTreeWidgetItem* item) { Read(item); });
        connect(tree_, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item) { Changed(item); });
        resize(320, 360);

        auto* computer = new QTreeWidgetItem(tree_, QStringList("My Computer"));
        computer->setIcon(0, Lists().small.Icon(siComputer));
        computer->setData(0, kPathRole, QString());
        DWORD drives = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            // Bit 0 stands for A:, bit 1 for B: and so on, so a mask of 12 gives C: and D:.
            if (!(drives & (1u << i))) continue;
            std::string root = std::string(1, static_cast<char>('A' + i)) + ":\\";
            SHFILEINFOA sfi;
            // A drive that cannot be described is left out of the tree.
            if (!SHGetFileInfoA(root.c_str(), 0, &sfi, sizeof sfi,
                                SHGFI_DISPLAYNAME | SHGFI_SMALLICON | SHGFI_SYSICONINDEX))
                continue;
            AddItem(computer, root, sfi.szDisplayName, sfi.iIcon);
        }
        // Set before expanding, because that calls Read(): with this node's empty path it would
        // list the current directory and put its folders among the drives.
        computer->setData(0, kReadRole, true);
        computer->setExpanded(true);
        // This already runs Changed(), which sets the OK button; the callback is not called yet,
        // as handle is still null.
        tree_->setCurrentItem(computer);
    }

    // Selects the folder of an NT path, reading the way there; false when it is not found.
    bool SetSelection(const std::string& path) {
        // The closing backslash makes the last folder a step of its own: "C:\Windows\Fonts" is
        // walked as "C:\", "C:\Windows\" and "C:\Windows\Fonts\", the form in which nodes store
        // their paths. Anything that does not start at a drive root is refused.
        std::string upper = WithBackslash(path);
        if (upper.size() < 3 || !IsDriveRoot(upper.substr(0, 3))) return false;
        QTreeWidgetItem* item = tree_->topLevelItem(0);
        std::size_t start = 0;
        while (true) {
            std::size_t slash = upper.find('\\', start);
            if (slash == std::string::npos) break;
            std::string prefix = upper.substr(0, slash + 1);
            // The children must be there before they are compared; a node already read returns at
            // once.
            Read(item);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount(); ++i)
                if (QString::compare(item->child(i)->data(0, kPathRole).toString(),
                                     QString::fromStdString(prefix), Qt::CaseInsensitive) == 0)
                    next = item->child(i);
            // The current node stays as it was, but the nodes opened on the way remain open.
            if (!next) return false;
            item->setExpanded(true);
            item = next;
            start = slash + 1;
        }
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
        return true;
    }

    void EnableOk(bool enable) { ok_->setEnabled(enable); }

    // Makes the answer from the current node, null if there is none. The display name is written
    // for My Computer as well, and its buffer must hold MAX_PATH bytes. The caller owns the
    // returned item list.
    LPITEMIDLIST Result() const {
        QTreeWidgetItem* item = tree_->currentItem();
        if (!item) return nullptr;
        std::string path = item->data(0, kPathRole).toString().toStdString();
        if (info_.pszDisplayName)
            CopyText(info_.pszDisplayName, MAX_PATH, item->text(0).toStdString());
        return path.empty() ? MakeItem(ikComputer, "") : MakeItem(ikFolder, WithoutBackslash(path));
    }

    // Set after construction; as long as it is null, Changed() does not call the callback.
    HWND handle = nullptr;

  private:
    void AddItem(QTreeWidgetItem* parent, const std::string& path, const std::string& text,
                 int icon) {
        auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(text)));
        item->setIcon(0, Lists().small.Icon(icon));
        item->setData(0, kPathRole, QString::fromStdString(path));
        // Shows the folder as expandable before its contents are known; Read() takes that back if
        // it turns out to be empty.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }

    void Read(QTreeWidgetItem* item) {
        if (item->data(0, kReadRole).toBool()) return;
        // Marked before listing, so a folder that cannot be read is not tried again, and one
        // already read is not filled twice.
        item->setData(0, kReadRole, true);
        std::string folder = item->data(0, kPathRole).toString().toStdString();
        WIN32_FIND_DATAA data;
        // Stored paths end in a backslash, so the pattern can be appended directly.
        HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                    std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
                    continue;
                AddItem(item, folder + data.cFileName + "\\", data.cFileName, siFolder);
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
        if (item->childCount() == 0)
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }

    void Changed(QTreeWidgetItem* item) {
        bool file_system = item && !item->data(0, kPathRole).toString().isEmpty();
        // With this flag My Computer cannot be confirmed, since it has no path.
        if (info_.ulFlags & BIF_RETURNONLYFSDIRS) ok_->setEnabled(file_system);
        if (info_.lpfn && handle && item) {
            LPITEMIDLIST current =
                file_system
                    ? MakeItem(ikFolder,
                               WithoutBackslash(item->data(0, kPathRole).toString().toStdString()))
                    : MakeItem(ikComputer, "");
            // The item list lives only for the duration of the call; a callback that wants to keep
            // it has to copy it.
            info_.lpfn(handle, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(current), info_.lParam);
            CoTaskMemFree(current);
        }
    }

    // A copy of the structure, though the strings and buffers it points to remain the caller's.
    BROWSEINFOA info_;
    QTreeWidget* tree_;
    QPushButton* ok_;
};

// The browser shown while the dialog hook answers: it only remembers what it was asked to select.
struct HookedBrowser {
    std::string selection;
};

// Guards both maps and the handle counter.
std::mutex g_browsers_mutex;
// The entries point to local objects of SHBrowseForFolderA(), so they are removed before that
// function returns. The handles are mere keys, not real windows.
std::map<HWND, FolderBrowser*> g_browsers;
std::map<HWND, HookedBrowser*> g_hooked;
std::uintptr_t g_next_browser = 0x7000;

HWND NewBrowserHandle() {
    std::lock_guard lock(g_browsers_mutex);
    return reinterpret_cast<HWND>(g_next_browser++);
}

}  // namespace

LPITEMIDLIST WINAPI SHBrowseForFolderA(BROWSEINFOA* info) {
    if (!info) return nullptr;
    if (TDialogHook::Installed()) {
        HookedBrowser hooked;
        HWND hwnd = NewBrowserHandle();
        {
            std::lock_guard lock(g_browsers_mutex);
            g_hooked[hwnd] = &hooked;
        }
        // Called without the lock, because the callback may use SendBrowserMessageA(), which takes
        // the same mutex and would block forever.
        if (info->lpfn) info->lpfn(hwnd, BFFM_INITIALIZED, 0, info->lParam);
        {
            std::lock_guard lock(g_browsers_mutex);
            g_hooked.erase(hwnd);
        }
        TShownDialog box;
        box.caption = "Browse for Folder";
        box.text = info->lpszTitle ? info->lpszTitle : "";
        // What the callback asked to select is passed on to the hook along with the title.
        box.folder = hooked.selection;
        std::string folder;
        TDialogHook::TakeFolder(box, folder);
        // An empty answer counts as Cancel, and "*" stands for My Computer.
        if (folder.empty()) return nullptr;
        if (folder == "*") return MakeItem(ikComputer, "");
        if (info->pszDisplayName) CopyText(info->pszDisplayName, MAX_PATH, folder);
        return MakeItem(ikFolder, WithoutBackslash(folder));
    }
    FolderBrowser browser(*info, QApplication::activeWindow());
    browser.handle = NewBrowserHandle();
    {
        std::lock_guard lock(g_browsers_mutex);
        g_browsers[browser.handle] = &browser;
    }
    // Sent after the browser is registered and before it is shown, so the callback can find it by
    // its handle and choose the starting folder.
    if (info->lpfn) info->lpfn(browser.handle, BFFM_INITIALIZED, 0, info->lParam);
    int result = browser.exec();
    {
        std::lock_guard lock(g_browsers_mutex);
        g_browsers.erase(browser.handle);
    }
    // Null after Cancel; otherwise the caller frees the item list with CoTaskMemFree().
    return result == QDialog::Accepted ? browser.Result() : nullptr;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path) {
    // Emptied first, so the caller has a valid string after a failure too. The buffer must hold
    // MAX_PATH bytes.
    if (path) path[0] = '\0';
    if (!item || !path) return FALSE;
    ItemHeader header;
    std::memcpy(&header, item, sizeof header);
    // Item lists from elsewhere are refused, and so is My Computer, which has no path.
    if (header.magic != kItemMagic || header.kind != ikFolder) return FALSE;
    std::string text = reinterpret_cast<const char*>(item) + sizeof header;
    // The closing zero needs a byte as well, so a path of MAX_PATH characters is already too long;
    // it is refused, not cut.
    if (text.size() >= MAX_PATH) return FALSE;
    CopyText(path, MAX_PATH, text);
    return TRUE;
}

LRESULT WINAPI SendBrowserMessageA(HWND browser, UINT msg, WPARAM wparam, LPARAM lparam) {
    FolderBrowser* shown = nullptr;
    HookedBrowser* hooked = nullptr;
    {
        // The lock covers only the lookup. Selecting a folder can run the callback, which may send
        // another message and need the mutex again.
        std::lock_guard lock(g_browsers_mutex);
        if (auto it = g_browsers.find(browser); it != g_browsers.end()) shown = it->second;
        if (auto it = g_hooked.find(browser); it != g_hooked.end()) hooked = it->second;
    }
    if (!shown && !hooked) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (msg) {
        case BFFM_SETSELECTIONA: {
            // With wparam TRUE the data is a path; item lists are not passed by this program.
            if (!wparam || !lparam) return 0;
            std::string path = reinterpret_cast<const char*>(lparam);
            if (hooked) hooked->selection = path;
            // A folder that is not found is not reported; the return value is 0 either way.
            if (shown) shown->SetSelection(path);
            return 0;
        }
        case BFFM_ENABLEOK:
            // The new state comes in lparam. A hooked browser has no button, so the message does
            // nothing there.
            if (shown) shown->EnableOk(lparam != 0);
            return 0;
        default:
            return 0;
    }
}
