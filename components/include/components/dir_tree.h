// TDirTree: a tree view of the computer's drives and their directories, with the shell's small
// icons and display names, read lazily.
//
// The drives are read when the tree's window is created (with ReadOnStart) or rebuilt; a node's
// sub-directories are read when it is expanded, together with one level below them, so every
// visible directory knows whether it can be expanded. Removable, CD-ROM and undetermined drives
// are not touched until they are expanded: a placeholder child "u**" stands in for their media;
// other drives with a directory that would be shown get the placeholder " ". OnAddDir may leave
// out any drive root ("C:\") or directory (full path with a trailing backslash) before it gets a
// node; DirType filters directories by their attributes. The tree remembers the last selected
// path of each drive, and RebuildTree returns to the selected path, or its drive's root, or the
// first drive whose media may be read.
//
// Each drive and directory node has one entry in the path list: a flag ("u" not read yet, "i"
// read) and its path, spelt as the file system reports its names, with a trailing backslash.
// Paths are matched as the file system resolves them: the exact spelling first, else without
// regard to case; so two directories whose names differ only in case each keep their own
// content. The list is only appended to until the drives are read again, so a node's entry stays
// valid while it lives.
// A drive read never re-enters itself: a rebuild or read asked for while the drives are being
// read (from a handler, or from the events the read lets through) is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/com_ctrls.h"
#include "vcl/img_list.h"
#include "win/types.h"

enum tdirattr {
    dtReadonly = 0,
    dtHidden = 1,
    dtSystem = 2,
    dtArchive = 3,
    dtNormal = 4,
    dtAll = 5
};

// A set of tdirattr, one bit each.
class tDirType {
  public:
    tDirType() = default;
    tDirType(std::initializer_list<tdirattr> members) {
        for (tdirattr a : members) bits_ = static_cast<std::uint8_t>(bits_ | (1u << a));
    }
    bool Contains(tdirattr a) const { return (bits_ >> a) & 1u; }
    bool operator==(const tDirType&) const = default;

  private:
    std::uint8_t bits_ = 0;
};

using taddfileevent = std::function<void(const std::string& Filename, bool& DoAdd)>;

class TDirTree final : public TTreeView {
  public:
    explicit TDirTree(QWidget* parent);
    ~TDirTree() override;

    taddfileevent OnAddDir;
    bool ReadOnStart = false;
    TImageList* ShellIcons() const { return shell_icons_.get(); }
    tDirType DirType() const { return dir_type_; }
    void SetDirType(tDirType type);
    bool AllowNetwork() const { return allow_network_; }
    void SetAllowNetwork(bool allow);

    void RebuildTree();
    void ReadDrives();
    void GoToPath(std::string path);
    std::string CurrentPath() const;
    // What the window's creation does (the first show, or the program moving the tree to another
    // parent): with ReadOnStart, the drives are read again.
    void CreateWnd();
    bool HandleAllocated() const { return window_created_; }

    void ReadChildren(TTreeNode* node);
    void ReadChildLevels(TTreeNode* node);
    void ProbeSubdirs(TTreeNode* node);
    TTreeNode* AddDirNode(TTreeNode* parent, std::string path);
    TTreeNode* AddDriveNode(std::string path);
    bool DrivePresent(char letter, bool& has_subfolders) const;
    static bool PassesFilter(DWORD attributes, tDirType type);
    TTreeNode* FindRootNode(const std::string& prefix);
    TTreeNode* FindChildNode(TTreeNode* parent, const std::string& prefix);
    bool DoAddDir(const std::string& path) const;
    // Drives whose media may be absent (undetermined, no root, removable, CD-ROM) are not touched
    // before they are expanded.
    static bool MediaMayBeAbsent(UINT drive_type);
    // Whether a drive gets a node, from the icon the shell gave it and its type.
    static bool DriveShown(int icon_index, UINT drive_type, bool allow_network);
    // The drive a rebuild falls back to: the first root node whose media may be read (no "u**"
    // placeholder), or the last root node; null without nodes.
    static TTreeNode* FirstReadableDrive(TTreeNode* first);
    static int PathDepth(const std::string& path);
    static std::string PathPrefix(const std::string& path, int k);

    // The path list, one entry per drive and directory node: flag letter and path.
    const std::vector<std::string>& Paths() const { return paths_; }
    // The entry a node carries, or -1 (a placeholder carries none).
    int EntryIndex(const TTreeNode* node) const;
    std::string LastPath(char letter) const;
    bool Ready() const { return ready_; }

  protected:
    bool CanExpand(TTreeNode* node) override;
    void Change(TTreeNode* node) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Visits the directories of path (with its trailing backslash) that OnAddDir and the filter
    // let through, until visit returns false.
    void ListDirectory(const std::string& path,
                       const std::function<bool(const std::string& name)>& visit) const;
    TTreeNode* AddNode(TTreeNode* parent, std::string path);
    TTreeNode* FindAmong(TTreeNode* first, const std::string& prefix);
    static void SetEntry(TTreeNode* node, int index);

    std::unique_ptr<TImageList> shell_icons_;
    std::vector<std::string> paths_;
    std::array<std::string, 26> last_paths_;
    std::vector<std::string> names_;  // one directory's sub-directories while they are sorted
    bool ready_ = false;
    tDirType dir_type_{dtNormal, dtAll};
    bool allow_network_ = true;
    bool window_created_ = false;
    bool reading_drives_ = false;
    bool destroying_ = false;
};
