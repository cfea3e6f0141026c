// TStringList: an ordered list of text lines, each with an optional object pointer.
//
// Unsorted, lines stay where they are put. Sorted, every Add goes to its place in the list's
// order (without regard to case unless CaseSensitive is set) and the Duplicates rule decides what
// an equal line does: kept (dupAccept, the default), silently dropped (dupIgnore) or refused with
// EStringListError (dupError). A line of the form name "=" value is a name/value pair:
// IndexOfName, Values and SetValues compare names without regard to case (unless CaseSensitive is
// set); setting an empty value removes the pair. Objects are not owned: the list never frees
// them. An index outside 0 to Count - 1 raises EStringListError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"
#include "rtl/sysutils.h"

class RTL_API EStringListError : public Exception {
public:
    using Exception::Exception;
    ~EStringListError() override;
};

enum TDuplicates { dupAccept, dupIgnore, dupError };

class RTL_API TStringList : public TObject {
public:
    TStringList();
    ~TStringList() override;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;

    int Count() const { return static_cast<int>(items_.size()); }

    const std::string& Strings(int index) const;
    void SetStrings(int index, std::string text);  // refused on a sorted list
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* object);

    // Appends (unsorted) or inserts at the line's place (sorted); returns the line's index, or
    // for a duplicate dropped under dupIgnore the index of the line already there.
    int Add(std::string text);
    int AddObject(std::string text, TObject* object);
    void AddStrings(const TStringList& other);
    void Insert(int index, std::string text);  // refused on a sorted list
    void InsertObject(int index, std::string text, TObject* object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);  // refused on a sorted list
    void Move(int from, int to);  // refused on a sorted list
    void Assign(const TStringList& other);

    int IndexOf(std::string_view text) const;  // first equal line, or -1
    int IndexOfObject(const TObject* object) const;
    // Sorted lists only: true when an equal line exists; `index` is the first equal line or the
    // place where the line would go.
    bool Find(std::string_view text, int& index) const;
    void Sort();

    // Name/value pairs. Names(i) is the text before the first "=" of line i (empty when the line
    // holds none); ValueFromIndex(i) the text behind it.
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    int IndexOfName(std::string_view name) const;  // first line with that name, or -1
    std::string Values(std::string_view name) const;  // empty when no line has that name
    // Sets the value of the first line named `name` (or appends name=value); an empty value
    // deletes that line instead.
    void SetValues(std::string_view name, std::string_view value);

    // All lines, each followed by CR LF. SetText splits at CR, LF or CR LF; a line end at the very
    // end adds no empty line.
    std::string Text() const;
    void SetText(std::string_view text);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool CaseSensitive() const { return case_sensitive_; }
    void SetCaseSensitive(bool value);

private:
    struct Item {
        std::string text;
        TObject* object;
    };
    int Compare(std::string_view a, std::string_view b) const;
    void CheckIndex(int index) const;
    void CheckUnsorted() const;

    std::vector<Item> items_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupAccept;
    bool case_sensitive_ = false;
};
