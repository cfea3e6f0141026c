/*
 * Shows drives and directories as a tree that is read from disk only as far as it is opened. Each
 * real node stores an index into paths_, where an entry is a one-letter mark followed by the full
 * path with its trailing backslash: 'u' until the node's children have been read, 'i' afterwards.
 * ReadDrives empties both and starts again from the drive roots; expanding a node or walking to a
 * path then reads further levels through ReadChildren. While the drives are being read, ready_ is
 * false and selection changes are ignored.
 */
#include "components/dir_tree.h"

#include <QCollator>
#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "rtl/sysutils.h"
#include "vcl/forms.h"
#include "win/files.h"
#include "win/shell.h"

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    return UpperCase(a) == UpperCase(b);
}

// The hourglass for the length of a scope, the previous cursor back afterwards.
class BusyScope {
  public:
    BusyScope() : previous_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
    ~BusyScope() { Screen->SetCursor(previous_); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TCursor previous_;
};

// Ends a bracket of node-list updates however the scope is left: a handler that throws while
// the drives or a path are read must not leave the tree with drawing suspended.
class UpdateScope {
  public:
    explicit UpdateScope(TTreeNodes& nodes) : nodes_(nodes) { nodes_.BeginUpdate(); }
    ~UpdateScope() { nodes_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

  private:
    TTreeNodes& nodes_;
};

// Placeholder children give an unread node something to expand. They carry no entry, so path
// searches pass over them, and ReadChildren deletes them. The media text also tells
// FirstReadableDrive that a drive has not been probed.
constexpr const char* kMediaPlaceholder = "u**";
constexpr const char* kDirPlaceholder = " ";

}  // namespace

TDirTree::TDirTree(QWidget* parent)
    : TTreeView(parent), shell_icons_(std::make_unique<TImageList>(16, 16)) {
    for (int i = 0; i < 26; ++i)
        last_paths_[static_cast<std::size_t>(i)] =
            std::string(1, static_cast<char>('A' + i)) + ":\\";
    try {
        SHFILEINFOA sfi;
        auto handle = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoA("", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        shell_icons_->SetHandle(handle);
        // The list belongs to the system, so sharing keeps this object from destroying it along
        // with itself.
        shell_icons_->SetShareImages(true);
        SetImages(shell_icons_.get());
    } catch (...) {
        // Without the shell's icons the tree shows none.
    }
    SetReadOnly(true);
    SetHideSelection(false);
}

TDirTree::~TDirTree() {
    destroying_ = true;
    ready_ = false;  // no selection change is reported while the nodes go
    blockSignals(true);
    clear();
}

void TDirTree::SetDirType(tDirType type) {
    if (type == dir_type_) return;
    dir_type_ = type;
    RebuildTree();
}

void TDirTree::SetAllowNetwork(bool allow) {
    if (allow == allow_network_) return;
    allow_network_ = allow;
    RebuildTree();
}

// Gives -1 for a null node, a placeholder, or an index beyond paths_, which old nodes can hold
// once ReadDrives has emptied the list. SetEntry stores index 0 as 1, and this turns it back.
int TDirTree::EntryIndex(const TTreeNode* node) const {
    if (!node) return -1;
    auto stored = reinterpret_cast<std::intptr_t>(node->Data());
    int index = static_cast<int>(stored) - 1;  // 0 marks a node without an entry
    return index >= 0 && index < static_cast<int>(paths_.size()) ? index : -1;
}

void TDirTree::SetEntry(TTreeNode* node, int index) {
    node->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(index) + 1));
}

std::string TDirTree::LastPath(char letter) const {
    int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    return i >= 0 && i < 26 ? last_paths_[static_cast<std::size_t>(i)] : std::string();
}

// Without a usable selection the result is "?", which matches no directory, so passing it to
// GoToPath changes nothing. The substr drops the mark.
std::string TDirTree::CurrentPath() const {
    int index = EntryIndex(Selected());
    if (index < 0) return "?";
    return paths_[static_cast<std::size_t>(index)].substr(1);
}

int TDirTree::PathDepth(const std::string& path) {
    return static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

// Returns the path up to and including its k-th backslash: for "C:\A\B\", k = 1 gives "C:\" and k
// = 2 gives "C:\A\". With fewer backslashes than k the whole path comes back.
std::string TDirTree::PathPrefix(const std::string& path, int k) {
    int seen = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\' && ++seen == k) return path.substr(0, i + 1);
    return path;
}

bool TDirTree::DoAddDir(const std::string& path) const {
    bool add = true;
    if (OnAddDir) OnAddDir(path, add);
    return add;
}

// Each special attribute a directory has must be allowed by the type. With only dtHidden, a hidden
// directory passes, a hidden system one fails, and a plain one fails too because dtNormal is
// absent.
bool TDirTree::PassesFilter(DWORD attributes, tDirType type) {
    // dtReadonly is not consulted: a read-only directory is judged by its other attributes.
    if (type.Contains(dtAll)) return true;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !type.Contains(dtHidden)) return false;
    if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !type.Contains(dtSystem)) return false;
    if ((attributes & FILE_ATTRIBUTE_ARCHIVE) && !type.Contains(dtArchive)) return false;
    if (type.Contains(dtNormal)) return true;
    return (attributes &
            (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)) != 0;
}

// Calls visit for each accepted subdirectory until it returns false. The path must end in a
// backslash, since the pattern is appended directly; a directory that cannot be listed yields no
// calls.
void TDirTree::ListDirectory(const std::string& path,
                             const std::function<bool(const std::string& name)>& visit) const {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    bool go_on = true;
    do {
        // In a do-while, continue jumps to the condition, so skipped entries still advance the
        // search.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0)
            continue;
        std::string name = data.cFileName;
        // The handler is asked before the attribute filter, so it also hears of directories the
        // filter then drops.
        if (OnAddDir && !DoAddDir(path + name + "\\")) continue;
        if (!PassesFilter(data.dwFileAttributes, dir_type_)) continue;
        go_on = visit(name);
    } while (go_on && FindNextFileA(find, &data));
    FindClose(find);
}

bool TDirTree::MediaMayBeAbsent(UINT drive_type) {
    return drive_type == DRIVE_UNKNOWN || drive_type == DRIVE_NO_ROOT_DIR ||
           drive_type == DRIVE_REMOVABLE || drive_type == DRIVE_CDROM;
}

bool TDirTree::DriveShown(int icon_index, UINT drive_type, bool allow_network) {
    return icon_index != 0 && (allow_network || drive_type != DRIVE_REMOTE);
}

bool TDirTree::DrivePresent(char letter, bool& has_subfolders) const {
    std::string root = std::string(1, letter) + ":\\";
    SHFILEINFOA sfi;
    SHGetFileInfoA(root.c_str(), 0, &sfi, sizeof sfi,
                   SHGFI_ATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON);
    // SHGFI_ICON hands over an icon the caller owns, and only its index is of use here.
    if (sfi.hIcon) DestroyIcon(sfi.hIcon);
    has_subfolders = (sfi.dwAttributes & SFGAO_HASSUBFOLDER) != 0;
    if (sfi.iIcon == 0) return false;
    // When network drives are allowed the type cannot change the answer, so DRIVE_FIXED stands in
    // and the type query is skipped.
    return DriveShown(sfi.iIcon, allow_network_ ? DRIVE_FIXED : GetDriveTypeA(root.c_str()),
                      allow_network_);
}

TTreeNode* TDirTree::AddNode(TTreeNode* parent, std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    SHFILEINFOA sfi;
    SHGetFileInfoA(path.c_str(), 0, &sfi, sizeof sfi,
                   SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    // The path keeps the spelling the file system gave: on a disk that tells letter case apart,
    // two directories may differ in nothing else, and only the exact spelling names each.
    int index = static_cast<int>(paths_.size());
    paths_.push_back("u" + path);
    TTreeNode* node = parent ? Items().AddChild(parent, sfi.szDisplayName)
                             : Items().Add(nullptr, sfi.szDisplayName);
    SetEntry(node, index);
    node->SetImageIndex(sfi.iIcon);
    // A second query fetches the open-folder icon, used while the node is selected.
    SHGetFileInfoA(path.c_str(), 0, &sfi, sizeof sfi,
                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    node->SetSelectedIndex(sfi.iIcon);
    return node;
}

TTreeNode* TDirTree::AddDriveNode(std::string path) { return AddNode(nullptr, std::move(path)); }

TTreeNode* TDirTree::AddDirNode(TTreeNode* parent, std::string path) {
    if (!parent) return nullptr;
    return AddNode(parent, std::move(path));
}

// Does nothing before the window exists, or when called again during a read, which can happen
// because events are processed below.
void TDirTree::ReadDrives() {
    if (!window_created_ || reading_drives_) return;
    reading_drives_ = true;
    // Cleared however the read ends, so a handler that throws cannot lock every later read out.
    struct ReadingScope {
        bool& flag;
        ~ReadingScope() { flag = false; }
    } reading{reading_drives_};
    ready_ = false;
    {
        BusyScope busy;
        paths_.clear();
        UpdateScope updating(Items());
        Items().Clear();
        QCoreApplication::processEvents();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            std::string root = std::string(1, letter) + ":\\";
            bool has_subfolders = false;
            if (!DrivePresent(letter, has_subfolders)) continue;
            if (OnAddDir && !DoAddDir(root)) continue;
            TTreeNode* node = AddDriveNode(root);
            if (!has_subfolders) continue;
            // Drives that may be empty get a placeholder instead of a listing, so their media is
            // not searched until someone opens them.
            if (MediaMayBeAbsent(GetDriveTypeA(root.c_str())))
                Items().AddChild(node, kMediaPlaceholder);
            else
                ProbeSubdirs(node);
        }
        ready_ = true;
    }
}

// Replaces a node's children with its sorted subdirectories, once per entry: a node already marked
// 'i' is left alone.
void TDirTree::ReadChildren(TTreeNode* node) {
    if (!node) return;
    names_.clear();
    int index = EntryIndex(node);
    if (index < 0 || paths_[static_cast<std::size_t>(index)][0] == 'i') return;
    node->DeleteChildren();
    node->setExpanded(false);
    paths_[static_cast<std::size_t>(index)][0] = 'i';
    // A copy is needed, because adding children appends to paths_ and may move its strings.
    std::string path = paths_[static_cast<std::size_t>(index)].substr(1);
    ListDirectory(path, [this](const std::string& name) {
        names_.push_back(name);
        return true;
    });
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    // Names differing only in case compare equal, and the stable sort keeps them in listing order.
    std::stable_sort(names_.begin(), names_.end(), [&](const std::string& a, const std::string& b) {
        return order.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    std::vector<std::string> names = std::move(names_);
    names_.clear();
    for (const std::string& name : names) AddDirNode(node, path + name);
}

void TDirTree::ReadChildLevels(TTreeNode* node) {
    if (!node) return;
    for (int i = 0; i < node->Count(); ++i) ReadChildren(node->Item(i));
}

// Adds a single placeholder if at least one subdirectory qualifies. The visitor returns false to
// stop at the first hit, leaving the entry 'u' so that the real read still happens later.
void TDirTree::ProbeSubdirs(TTreeNode* node) {
    int index = EntryIndex(node);
    if (index < 0 || paths_[static_cast<std::size_t>(index)][0] == 'i') return;
    ListDirectory(paths_[static_cast<std::size_t>(index)].substr(1),
                  [this, node](const std::string&) {
                      Items().AddChild(node, kDirPlaceholder);
                      return false;
                  });
}

// Reads the node's children and then theirs, so each child already shows whether it can be
// expanded in turn.
bool TDirTree::CanExpand(TTreeNode* node) {
    {
        BusyScope busy;
        ReadChildren(node);
        ReadChildLevels(node);
    }
    return TTreeView::CanExpand(node);
}

TTreeNode* TDirTree::FindAmong(TTreeNode* first, const std::string& prefix) {
    // As the file system resolves a name: the exact spelling wins, else the first node whose
    // path matches without regard to case.
    TTreeNode* found = nullptr;
    int index = -1;
    for (TTreeNode* n = first; n; n = n->GetNextSibling()) {
        int i = EntryIndex(n);
        if (i < 0) continue;
        const std::string path = paths_[static_cast<std::size_t>(i)].substr(1);
        if (path == prefix) {
            found = n;
            index = i;
            break;
        }
        // A match by case folding is only remembered while the scan goes on: looking for
        // "C:\DATA\", an earlier "C:\Data\" gives way to a later exact sibling.
        if (!found && EqualNoCase(path, prefix)) {
            found = n;
            index = i;
        }
    }
    if (!found) return nullptr;
    // Reading the match here gives the next step of a path walk its child nodes. Entries are
    // reached by index because the read can reallocate paths_.
    if (paths_[static_cast<std::size_t>(index)][0] == 'u') ReadChildren(found);
    return paths_[static_cast<std::size_t>(index)][0] == 'i' ? found : nullptr;
}

TTreeNode* TDirTree::FindRootNode(const std::string& prefix) {
    return FindAmong(Items().GetFirstNode(), prefix);
}

TTreeNode* TDirTree::FindChildNode(TTreeNode* parent, const std::string& prefix) {
    return parent ? FindAmong(parent->GetFirstChild(), prefix) : nullptr;
}

void TDirTree::GoToPath(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    // Only the exact spelling is the current path: a spelling that differs in case may name a
    // twin of it.
    if (path == CurrentPath()) return;
    // A three-character path such as "C:\" is a drive root and skips the attribute query; anything
    // else must be an existing directory.
    if (path.size() != 3) {
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
    }
    int depth = PathDepth(path);
    if (depth == 0) return;
    BusyScope busy;
    TTreeNode* node = nullptr;
    {
        UpdateScope updating(Items());
        // Descends one level per backslash. "C:\A\B\" has depth 3 and visits "C:\", "C:\A\" and
        // "C:\A\B\"; the first missing level ends the walk with null and leaves the selection as
        // it was.
        for (int k = 1; k <= depth && (k == 1 || node); ++k) {
            std::string prefix = PathPrefix(path, k);
            node = k == 1 ? FindRootNode(prefix) : FindChildNode(node, prefix);
        }
    }
    if (node) {
        SetSelected(node);
        SetTopItem(node);
    }
}

// Rereads the drives, then tries for a selection in order: the previous path, the root of its
// drive, the last path used on the first readable drive, and finally that drive's own node.
void TDirTree::RebuildTree() {
    if (reading_drives_) return;
    std::string previous = CurrentPath();
    ReadDrives();
    GoToPath(previous);
    if (Items().GetFirstNode() && !Selected()) GoToPath(previous.substr(0, 3));
    if (Items().GetFirstNode() && !Selected()) {
        TTreeNode* node = FirstReadableDrive(Items().GetFirstNode());
        int index = EntryIndex(node);
        if (index < 0) return;
        char letter = paths_[static_cast<std::size_t>(index)][1];
        std::string last = LastPath(letter);
        GoToPath(last);
        if (CurrentPath() != last) {
            SetSelected(node);
            Change(node);
        }
    }
}

// Passes over drives still holding the media placeholder, but returns the last one if all do, and
// null for an empty tree.
TTreeNode* TDirTree::FirstReadableDrive(TTreeNode* first) {
    TTreeNode* node = first;
    while (node && node->GetFirstChild() && node->GetFirstChild()->Text() == kMediaPlaceholder &&
           node->GetNextSibling())
        node = node->GetNextSibling();
    return node;
}

void TDirTree::CreateWnd() {
    window_created_ = true;
    // The flag has to be set first, since ReadDrives refuses to run without it.
    if (ReadOnStart) ReadDrives();
}

void TDirTree::showEvent(QShowEvent* event) {
    TTreeView::showEvent(event);
    if (!window_created_) GuardEvent([this] { CreateWnd(); });
}

// Remembers the selected path for its drive, which RebuildTree can return to later. Character 0 is
// the mark, so the letter is at 1. Nodes without an entry are still passed to the base class.
void TDirTree::Change(TTreeNode* node) {
    if (destroying_ || !ready_) return;
    int index = EntryIndex(node);
    if (index >= 0) {
        const std::string& path = paths_[static_cast<std::size_t>(index)];
        int letter = std::toupper(static_cast<unsigned char>(path[1])) - 'A';
        if (letter >= 0 && letter < 26)
            last_paths_[static_cast<std::size_t>(letter)] = path.substr(1);
    }
    TTreeView::Change(node);
}
