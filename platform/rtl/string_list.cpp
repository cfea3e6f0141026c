/*
 * Keeps lines of text, each paired with an object pointer, in one vector, either in the order
 * given or sorted. Add, AddStrings and SetText go through AddObject, which in a sorted list asks
 * Find for the place and applies the duplicates setting. Insert, Exchange, Move and SetStrings are
 * refused while the list is sorted, because Find's binary search relies on the order that Compare
 * defines. The name and value methods split a line at its first '=', and Text and SetText turn the
 * list into one string and back.
 */
#include "rtl/string_list.h"

#include <algorithm>
#include <utility>

EStringListError::~EStringListError() = default;

TStringList::TStringList() = default;
TStringList::~TStringList() = default;

int TStringList::Compare(std::string_view a, std::string_view b) const {
    return case_sensitive_ ? CompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) {
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

void TStringList::CheckUnsorted() const {
    if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
}

// The reference points into the vector, so it must not be kept across a call that adds, removes or
// moves lines.
const std::string& TStringList::Strings(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].text;
}

void TStringList::SetStrings(int index, std::string text) {
    CheckUnsorted();
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)].text = std::move(text);
}

TObject* TStringList::Objects(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].object;
}

// Allowed on a sorted list too, since objects play no part in the order.
void TStringList::SetObjects(int index, TObject* object) {
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)].object = object;
}

int TStringList::Add(std::string text) { return AddObject(std::move(text), nullptr); }

int TStringList::AddObject(std::string text, TObject* object) {
    int index = Count();
    if (sorted_) {
        // On a match Find leaves index at the first equal line, otherwise at the place to insert.
        // With dupIgnore the new text and its object are both dropped. With dupAccept, adding "b"
        // to a, b, b, c starts at 1, steps to 3 and inserts before c.
        if (Find(text, index)) {
            if (duplicates_ == dupIgnore) return index;
            if (duplicates_ == dupError) {
                throw EStringListError("String list does not allow duplicates");
            }
            // dupAccept: behind the equal lines, so equal lines keep the order they came in.
            while (index < Count() &&
                   Compare(items_[static_cast<std::size_t>(index)].text, text) == 0) {
                ++index;
            }
        }
    }
    items_.insert(items_.begin() + index, Item{std::move(text), object});
    return index;
}

void TStringList::AddStrings(const TStringList& other) {
    const std::vector<Item> copy = other.items_;  // other may be this list
    for (const Item& item : copy) AddObject(item.text, item.object);
}

void TStringList::Insert(int index, std::string text) {
    InsertObject(index, std::move(text), nullptr);
}

void TStringList::InsertObject(int index, std::string text, TObject* object) {
    CheckUnsorted();
    // CheckIndex would refuse Count(), which is valid here and appends.
    if (index < 0 || index > Count()) {
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    items_.insert(items_.begin() + index, Item{std::move(text), object});
}

// Removing a line cannot disturb the order, so sorted lists allow it. The line's object is not
// destroyed.
void TStringList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Clear() { items_.clear(); }

void TStringList::Exchange(int a, int b) {
    CheckUnsorted();
    CheckIndex(a);
    CheckIndex(b);
    std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

// The target index is the line's final position: moving 0 to 2 in A, B, C, D first leaves B, C, D
// and then gives B, C, A, D. Both indexes are checked before anything is taken out, so a bad one
// leaves the list unchanged.
void TStringList::Move(int from, int to) {
    CheckUnsorted();
    CheckIndex(from);
    CheckIndex(to);
    Item item = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
}

void TStringList::Assign(const TStringList& other) {
    if (&other == this) return;
    items_ = other.items_;
    // The sorted and case settings stay this list's own, so the copied lines may need a new order.
    if (sorted_) Sort();
}

int TStringList::IndexOf(std::string_view text) const {
    if (sorted_) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (Compare(items_[static_cast<std::size_t>(i)].text, text) == 0) return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<std::size_t>(i)].object == object) return i;
    }
    return -1;
}

// Needs the lines to be in Compare order. The index is set even when the result is false, and
// AddObject uses it then as the insertion point.
bool TStringList::Find(std::string_view text, int& index) const {
    const auto it = std::lower_bound(items_.begin(), items_.end(), text,
                                     [this](const Item& item, std::string_view key) {
                                         return Compare(item.text, key) < 0;
                                     });
    index = static_cast<int>(it - items_.begin());
    return it != items_.end() && Compare(it->text, text) == 0;
}

void TStringList::Sort() {
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
        return Compare(a.text, b.text) < 0;
    });
}

void TStringList::SetSorted(bool value) {
    if (value && !sorted_) Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (value == case_sensitive_) return;
    case_sensitive_ = value;
    // Case changes the order: "B" comes before "a" when case counts and after it when it does not.
    // Find would miss lines if the old order stayed.
    if (sorted_) Sort();
}

// For "a=b=c" the name is "a" and ValueFromIndex gives "b=c"; a line without '=' yields an empty
// string from both.
std::string TStringList::Names(int index) const {
    const std::string& text = Strings(index);
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& text = Strings(index);
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

// Searches from the front even in a sorted list, because the order is that of whole lines: "a!=1"
// sorts before "a=1", although the name "a" is the shorter.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& text = items_[static_cast<std::size_t>(i)].text;
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos && Compare(std::string_view(text).substr(0, eq), name) == 0) {
            return i;
        }
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
    const int index = IndexOfName(name);
    // An empty value removes the line, so a name set to nothing reads the same from Values as one
    // that was never there.
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (index < 0) {
        Add(std::move(line));
    } else if (sorted_) {
        TObject* object = items_[static_cast<std::size_t>(index)].object;
        Delete(index);
        AddObject(std::move(line), object);
    } else {
        items_[static_cast<std::size_t>(index)].text = std::move(line);
    }
}

std::string TStringList::Text() const {
    std::string out;
    for (const Item& item : items_) {
        out += item.text;
        out += "\r\n";
    }
    return out;
}

// CR, LF and CR LF each end a line. "a\r\n\r\nb" gives "a", an empty line and "b". A break at the
// very end adds no further line, which matches the one Text writes after its last line.
void TStringList::SetText(std::string_view text) {
    Clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        Add(std::string(text.substr(start, i - start)));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) Add(std::string(text.substr(start)));
}
