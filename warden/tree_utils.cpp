/*
 * Fills the item tree with directories, files and account lines, sorts the lists behind them and
 * works out which lines fit on a page. Records are shared by reference count: AddChildren takes
 * one reference for each node, and FreeAllData or ReleaseChildren gives it back before the node is
 * deleted. PageRows measures the tree and stores the result in PageLines, which PageRange and
 * PageNodes read, so it has to run before them and again after a change of height.
 */
#include "warden/tree_utils.h"

#include <algorithm>
#include <vector>

#include "engine/misc_utils.h"
#include "engine/node_info.h"
#include "engine/warden_res.h"
#include "vcl/com_ctrls.h"
#include "warden/file_utils.h"

// Lines that fit in the tree's window, a partly visible last one included. While it is 0,
// PageNodes returns an empty list.
int PageLines = 0;

namespace {

// Folds A to Z alone and leaves other bytes as they are, so the order does not depend on the
// locale.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The result may be null, since a list entry need not carry a record.
TNodeInfo* Record(const TStringList& list, int i) {
    return static_cast<TNodeInfo*>(list.Objects(i));
}

TNodeInfo* NodeRecord(const QTreeWidgetItem* item) {
    return static_cast<TNodeInfo*>(static_cast<const TTreeNode*>(item)->Data());
}

// Releases the records of every node below item (item itself not).
void ReleaseBelow(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        ReleaseBelow(child);
        if (TNodeInfo* record = NodeRecord(child)) record->Release();
        // Clearing the pointer makes a second pass over the same nodes harmless: it finds null and
        // releases nothing twice.
        static_cast<TTreeNode*>(child)->SetData(nullptr);
    }
}

// A depth-first walk that keeps the position of each level, so moving on never searches a
// sibling list. Visible lines only: the children of a collapsed node are passed over.
class VisibleWalk {
  public:
    // Climbs from start to its root, then turns the chain round so the top level lies at the
    // bottom of the stack. The third child of the second root gives the frames {null, 1} and
    // {root, 2}. This is the one place where sibling positions are searched for.
    VisibleWalk(TTreeView& tree, TTreeNode* start) : tree_(tree) {
        std::vector<QTreeWidgetItem*> chain;
        for (QTreeWidgetItem* n = start; n; n = n->parent()) chain.push_back(n);
        std::reverse(chain.begin(), chain.end());
        for (QTreeWidgetItem* n : chain) {
            QTreeWidgetItem* p = n->parent();
            stack_.push_back({p, p ? p->indexOfChild(n) : tree.indexOfTopLevelItem(n)});
        }
    }
    TTreeNode* Current() const {
        if (stack_.empty()) return nullptr;
        const Frame& f = stack_.back();
        return static_cast<TTreeNode*>(f.parent ? f.parent->child(f.index)
                                                : tree_.topLevelItem(f.index));
    }
    // Goes to the first child of an expanded node, otherwise to the next sibling, otherwise up
    // until some ancestor has a next sibling. When the last level is popped the stack is empty and
    // Current returns null, which ends the walk.
    void Next() {
        TTreeNode* node = Current();
        if (!node) return;
        if (node->isExpanded() && node->childCount() > 0) {
            stack_.push_back({node, 0});
            return;
        }
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            const int count = f.parent ? f.parent->childCount() : tree_.topLevelItemCount();
            if (f.index + 1 < count) {
                ++f.index;
                return;
            }
            stack_.pop_back();
        }
    }

  private:
    struct Frame {
        // Null for the top level, whose items are reached through the tree itself.
        QTreeWidgetItem* parent;
        int index;
    };
    TTreeView& tree_;
    std::vector<Frame> stack_;
};

}  // namespace

// ---- plain rules ---------------------------------------------------------------------------

int CompareTextAscii(std::string_view A, std::string_view B) {
    const std::size_t n = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 128 up sort after the ASCII letters whether or not
        // char is signed.
        const unsigned char a = static_cast<unsigned char>(FoldAscii(A[i]));
        const unsigned char b = static_cast<unsigned char>(FoldAscii(B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (A.size() == B.size()) return 0;
    // When one text is the start of the other the shorter comes first: "ab" before "abc".
    return A.size() < B.size() ? -1 : 1;
}

// Names with the same extension are ordered by the whole name; otherwise the extensions alone
// decide.
int CompareByExt(std::string_view A, std::string_view B) {
    if (A == B) return 0;
    const std::string ea = ItemExtension(A);
    const std::string eb = ItemExtension(B);
    if (ea == eb) return CompareTextAscii(A, B);
    return CompareTextAscii(ea, eb);
}

// Lower kinds come first and equal kinds go by name, so kind 10 stands before kind 13. An entry
// without a record counts as kind 0.
int CompareByKind(const TStringList& List, int I, int J) {
    const std::int32_t ki = Record(List, I) ? Record(List, I)->Kind : 0;
    const std::int32_t kj = Record(List, J) ? Record(List, J)->Kind : 0;
    if (ki == kj) return CompareTextAscii(List.Strings(I), List.Strings(J));
    return kj < ki ? 1 : -1;
}

void SwapItems(TStringList& List, int I, int J) { List.Exchange(I, J); }

void SortList(TStringList& List, bool ByExt) {
    const int count = List.Count();
    if (ByExt) {
        // Directory listings can be long: sort by a key that orders as CompareByExt does for
        // every pair it tells apart (extension, then name, both without regard to A to Z case),
        // stable so that names it calls equal keep the listing's order.
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
        // Extensions are taken once for each entry here, not again at every comparison.
        std::vector<std::string> ext(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            ext[static_cast<std::size_t>(i)] = ItemExtension(List.Strings(i));
        // Has to be a strict order: equal entries must give false in both directions, or
        // std::stable_sort has undefined behaviour.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = CompareTextAscii(ext[static_cast<std::size_t>(a)],
                                           ext[static_cast<std::size_t>(b)]);
            if (c != 0) return c < 0;
            return CompareTextAscii(List.Strings(a), List.Strings(b)) < 0;
        });
        // The new order refers to positions in List, so the result is built in a second list
        // before List is cleared. Texts move with their records, and no reference count changes.
        TStringList sorted;
        for (int i : order) sorted.AddObject(List.Strings(i), List.Objects(i));
        List.Clear();
        for (int i = 0; i < sorted.Count(); ++i)
            List.AddObject(sorted.Strings(i), sorted.Objects(i));
        return;
    }
    // Account lists are short: the exchange sort as the grid's users know its order.
    for (int i = 0; i + 1 < count; ++i) {
        // After each pass position i holds the smallest entry of those from i on, as every smaller
        // one met on the way is swapped into it.
        for (int j = count - 1; j > i; --j) {
            if (CompareByKind(List, i, j) > 0) SwapItems(List, i, j);
        }
    }
}

// Returns the whole rows and puts the count with a partly visible row into PageLinesOut. A height
// of 100 with lines of 16 gives 6 and 7; a height of 96 gives 6 for both. A line height of zero or
// less yields zeros instead of a division by zero.
int PageRowsOf(int ClientHeight, int LineHeight, int& PageLinesOut) {
    if (LineHeight <= 0) {
        PageLinesOut = 0;
        return 0;
    }
    PageLinesOut = ClientHeight / LineHeight + (ClientHeight % LineHeight ? 1 : 0);
    return ClientHeight / LineHeight;
}

void PageRangeOf(int Top, int NodeCount, const std::function<bool(int)>& Visible, int Lines,
                 int& Last, int& Count) {
    Last = 0;
    Count = 0;
    if (NodeCount == 0) return;
    int i = Top;
    while (Count < Lines && i < NodeCount) {
        if (Visible(i)) ++Count;
        ++i;
    }
    Last = i - 1;
}

// ---- the tree ------------------------------------------------------------------------------

std::string& NodePath(const TTreeNode* Node, std::string& Path) {
    if (!Node) return Path;
    // The recursion reaches the root first, so the path grows from left to right. InParens
    // supplies the start from the root's text; if that is "c:", the nodes "docs" and "old" below
    // it make "c:\docs\old".
    if (const TTreeNode* parent = Node->Parent()) {
        NodePath(parent, Path);
        Path += "\\" + Node->Text();
    } else {
        InParens(Node->Text(), Path);
    }
    return Path;
}

// HasChildren gives a node its expand button before anything is loaded below it. As each node adds
// its own reference, the same list may be added under several parents.
void AddChildren(TTreeView& Tree, TTreeNode* Parent, const TStringList& List, bool HasChildren) {
    for (int i = 0; i < List.Count(); ++i) {
        TNodeInfo* record = Record(List, i);
        TTreeNode* node = Tree.Items().AddChild(Parent, List.Strings(i));
        if (record) {
            node->SetImageIndex(record->Image);
            // The selected image's index doubles as the place where the node carries its record's
            // kind.
            node->SetSelectedIndex(record->Kind);
        }
        node->SetHasChildren(HasChildren);
        node->SetData(record);
        if (record) record->AddRef();
    }
}

// Must run before the nodes are deleted, because their data pointers are what leads to the
// records.
void FreeAllData(TTreeView& Tree) {
    for (int i = 0; i < Tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = Tree.topLevelItem(i);
        ReleaseBelow(top);
        if (TNodeInfo* record = NodeRecord(top)) record->Release();
        static_cast<TTreeNode*>(top)->SetData(nullptr);
    }
}

void FillItemTree(const TTreeNode* DirNode, TTreeView& Tree, bool SortByExt) {
    FreeAllData(Tree);
    Tree.Items().Clear();
    if (!DirNode) return;
    TStringList dirs;
    TStringList files;
    // In name order the lists sort themselves while being filled; in extension order they are
    // filled as listed and sorted afterwards.
    if (!SortByExt) {
        dirs.SetSorted(true);
        files.SetSorted(true);
    }
    std::string path;
    NodePath(DirNode, path);
    ListDirItems(dirs, files, path);
    if (SortByExt) {
        SortList(dirs, true);
        SortList(files, true);
    }
    Tree.Items().BeginUpdate();
    TTreeNode* root = Tree.Items().Add(nullptr, path);
    root->SetImageIndex(7);
    root->SetSelectedIndex(7);
    AddChildren(Tree, root, dirs, true);
    AddChildren(Tree, root, files, true);
    root->Expand(false);
    // A new record starts with no references, so the root's hold is added by hand; AddChildren
    // does this for the other nodes.
    auto* record = new TNodeInfo(7, 7, 0);
    root->SetData(record);
    record->AddRef();
    Tree.Items().EndUpdate();
}

void LoadAccounts(TTreeNode* Item, TTreeView& Tree, TAclEntries& Control) {
    Tree.Items().BeginUpdate();
    TTreeNode* first = Tree.Items().GetFirstNode();
    // The first node's text is the directory path that FillItemTree put there, so Item has to be a
    // direct child of it: "c:\docs" and "a.txt" give "c:\docs\a.txt".
    const std::string path = (first ? first->Text() : std::string()) + "\\" + Item->Text();
    const bool is_dir = Item->ImageIndex() == 2;
    TStringList accounts;
    try {
        ReadAcl(accounts, Control, path, is_dir);
    } catch (...) {
        // Records read before the failure are nobody's yet.
        for (int i = 0; i < accounts.Count(); ++i) Record(accounts, i)->Release();
        Tree.Items().EndUpdate();
        throw;
    }
    SortList(accounts, false);
    if (is_dir) {
        // Read as constants: the picker's rules declare an array of the same name, and an array
        // read only as constants is never linked, so the two cannot be taken for each other.
        constexpr const char* kNames[2] = {AccessTypeNames[0], AccessTypeNames[1]};
        constexpr std::int32_t kKinds[2] = {AccessTypeKinds[0], AccessTypeKinds[1]};
        TStringList headers;
        for (int k = 0; k < 2; ++k)
            headers.AddObject(kNames[k], new TNodeInfo(kKinds[k], kKinds[k], 0));
        // A directory gets two headings, and the loop below puts the full account list under each,
        // so every account record ends up with two references. The loop visits all children of
        // Item, which therefore must have none when this is called.
        AddChildren(Tree, Item, headers, false);
        for (int k = 0; k < Item->Count(); ++k) AddChildren(Tree, Item->Item(k), accounts, false);
    } else {
        AddChildren(Tree, Item, accounts, false);
    }
    // An object without entries keeps no records.
    for (int i = 0; i < accounts.Count(); ++i) {
        if (Record(accounts, i)->RefCount == 0) Record(accounts, i)->Release();
    }
    Tree.Items().EndUpdate();
}

void LoadAccounts(TTreeNode* Item, TTreeView& Tree, TAccessList& Control) {
    TAccessListEntries entries(Control);
    LoadAccounts(Item, Tree, entries);
}

// Empties Node but keeps Node and its own record.
void ReleaseChildren(TTreeView& Tree, TTreeNode* Node) {
    if (!Node || Node->Count() == 0) return;
    Tree.Items().BeginUpdate();
    ReleaseBelow(Node);
    while (Node->Count() > 0) Tree.Items().Delete(Node->Item(0));
    Tree.Items().EndUpdate();
}

// Account images begin at 10; directories, files and the two access headings lie below that.
bool IsAccountNode(const TTreeNode* Node) { return Node && Node->ImageIndex() >= 10; }

// Follows the last child down to the deepest level. A node without children gives its own index,
// and Node must not be null.
int LastDescendantIndex(const TTreeNode* Node) {
    while (Node->Count() > 0) Node = Node->Item(Node->Count() - 1);
    return Node->AbsoluteIndex();
}

// Returns the number of whole rows and, as a side effect, sets PageLines.
int PageRows(TTreeView& Tree) {
    const int client = Tree.viewport()->height();
    int line = 0;
    if (TTreeNode* first = Tree.Items().GetFirstNode()) {
        line = first->DisplayRect(false).height();
    } else {
        // An empty tree is measured with a line of its own, so that the first fill after it
        // already knows its page.
        TTreeNode* probe = Tree.Items().Add(nullptr, "X");
        probe->SetImageIndex(7);
        line = probe->DisplayRect(false).height();
        Tree.Items().Delete(probe);
    }
    return PageRowsOf(client, line, PageLines);
}

void PageRange(TTreeView& Tree, int Top, int& Last, int& Count) {
    // Visibility of every node in depth-first order, found in one walk.
    std::vector<bool> visible;
    // A node is shown when all of its ancestors are expanded. Hidden nodes get an entry too, so
    // positions in the vector are depth-first indices like Top.
    std::function<void(QTreeWidgetItem*, bool)> walk = [&](QTreeWidgetItem* item, bool shown) {
        visible.push_back(shown);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), shown && item->isExpanded());
    };
    for (int i = 0; i < Tree.topLevelItemCount(); ++i) walk(Tree.topLevelItem(i), true);
    PageRangeOf(
        Top, static_cast<int>(visible.size()),
        [&](int i) { return i >= 0 && visible[static_cast<std::size_t>(i)]; }, PageLines, Last,
        Count);
}

// Collects the visible nodes from the tree's top line down, at most PageLines of them and fewer if
// the tree ends sooner.
std::vector<TTreeNode*> PageNodes(TTreeView& Tree) {
    std::vector<TTreeNode*> nodes;
    TTreeNode* top = Tree.TopItem();
    if (!top) top = Tree.Items().GetFirstNode();
    if (!top || PageLines <= 0) return nodes;
    VisibleWalk walk(Tree, top);
    for (TTreeNode* n = walk.Current(); n && static_cast<int>(nodes.size()) < PageLines;
         walk.Next(), n = walk.Current()) {
        nodes.push_back(n);
    }
    return nodes;
}
