/*
 * Builds small lists and checks what they report back, often by copying the lines out in order and
 * comparing the copy with a literal vector. The cases go from plain insertion order to the sorted
 * mode, where the list chooses each position itself and refuses edits that name one, then to lines
 * read as name=value pairs, objects attached to lines, and splitting and joining text. Within a
 * test the steps build on each other, so moving or adding an edit shifts the indexes that later
 * expectations use.
 */
#include <gtest/gtest.h>

#include "rtl/string_list.h"

namespace {

std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

TEST(StringList, UnsortedKeepsOrderAndDuplicates) {
    TStringList list;
    list.Add("b");
    list.Add("a");
    list.Add("b");
    list.Insert(1, "c");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b", "c", "a", "b"}));
    EXPECT_EQ(list.IndexOf("B"), 0);  // lookups ignore case unless asked
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("B"), -1);
    list.Delete(0);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(StringList, SortedAddsInPlaceUnderEachDuplicatesRule) {
    struct Case {
        TDuplicates rule;
        std::vector<std::string> expected;
        bool raises;
    };
    const Case cases[] = {
        {dupAccept, {"apple", "Banana", "banana", "cherry"}, false},
        {dupIgnore, {"apple", "Banana", "cherry"}, false},
        {dupError, {"apple", "Banana", "cherry"}, true},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetSorted(true);
        // The rule is set before any line goes in; "banana" comes last, so it is the one line that
        // meets an equal one, "Banana".
        list.SetDuplicates(c.rule);
        list.Add("cherry");
        list.Add("Banana");
        list.Add("apple");
        if (c.raises) {
            // The refused line must leave the list untouched: the expected vector holds just the
            // three lines added before the throw.
            EXPECT_THROW(list.Add("banana"), EStringListError);
        } else {
            list.Add("banana");
        }
        EXPECT_EQ(Lines(list), c.expected) << "rule " << c.rule;
        int at = -1;
        EXPECT_TRUE(list.Find("BANANA", at));
        EXPECT_EQ(at, 1);  // the first equal line
        EXPECT_FALSE(list.Find("blueberry", at));
        // "blueberry" belongs between the bananas and "cherry", so a failed Find still sets the
        // index to that of "cherry": 3 with four lines, 2 with three.
        EXPECT_EQ(at, static_cast<int>(c.expected.size()) - 1);  // where it would go
    }
}

TEST(StringList, SortedListRefusesPlacedEdits) {
    TStringList list;
    list.Add("b");
    list.Add("a");
    // Switching sorting on also reorders the lines the list already holds.
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(list.Insert(0, "c"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "c"), EStringListError);
    EXPECT_THROW(list.Exchange(0, 1), EStringListError);
}

TEST(StringList, CaseInsensitiveOrderFoldsLatinLetters) {
    TStringList list;
    list.SetSorted(true);
    // No duplicates rule is set here, and both spellings of the accented word stay, the later one
    // behind the earlier.
    for (const char* s : {"\xC3\xA9t\xC3\xA9", "Zebra", "\xC3\x89T\xC3\x89", "apple"}) list.Add(s);
    // é/É sort after every ASCII letter and equal each other without regard to case.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"apple", "Zebra", "\xC3\xA9t\xC3\xA9",
                                                     "\xC3\x89T\xC3\x89"}));
    EXPECT_EQ(list.IndexOf("\xC3\x89t\xC3\xA9"), 2);
}

TEST(StringList, NameValuePairs) {
    TStringList list;
    list.Add("$0=DOM\\ann");
    list.Add("plain line");
    list.Add("=empty name");
    list.Add("a.snp=first=with equals");
    EXPECT_EQ(list.Names(0), "$0");
    EXPECT_EQ(list.Names(1), "");
    // The line is cut at its first equals sign, so "a.snp=first=with equals" keeps the second sign
    // in its value.
    EXPECT_EQ(list.ValueFromIndex(3), "first=with equals");
    EXPECT_EQ(list.IndexOfName("A.SNP"), 3);
    EXPECT_EQ(list.Values("a.SNP"), "first=with equals");
    EXPECT_EQ(list.IndexOfName("plain line"), -1);  // a line without "=" has no name
    EXPECT_EQ(list.Values("missing"), "");

    list.SetValues("A.snp", "second");  // the existing pair takes the new value and name
    EXPECT_EQ(list.Strings(3), "A.snp=second");
    list.SetValues("b.snp", "new");
    EXPECT_EQ(list.Strings(4), "b.snp=new");
    list.SetValues("B.SNP", "");  // an empty value removes the pair
    list.SetValues("never", "");
    // Four lines at the start, one added for "b.snp" and removed again; clearing the unknown name
    // "never" adds nothing.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOfName("b.snp"), -1);
}

TEST(StringList, SetValuesOnASortedListKeepsOrderAndObject) {
    TStringList list;
    list.SetSorted(true);
    TObject marker;
    list.AddObject("m=1", &marker);
    list.Add("z=2");
    // Unlike SetStrings, this edit is allowed on a sorted list, and the new line "M=9" inherits
    // the object of "m=1".
    list.SetValues("M", "9");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"M=9", "z=2"}));
    EXPECT_EQ(list.Objects(0), &marker);
}

TEST(StringList, ObjectsTravelWithTheirLines) {
    TStringList list;
    TObject one;
    TObject two;
    list.AddObject("one", &one);
    list.AddObject("two", &two);
    list.Exchange(0, 1);
    EXPECT_EQ(list.Objects(0), &two);
    list.Move(0, 1);
    EXPECT_EQ(list.Objects(1), &two);
    EXPECT_EQ(list.IndexOfObject(&one), 0);
    list.SetSorted(true);
    list.SetSorted(false);
    // The object is looked up through its line's text, so the check holds wherever sorting has put
    // that line.
    EXPECT_EQ(list.Objects(list.IndexOf("two")), &two);
}

TEST(StringList, IndexOutsideTheListRaises) {
    TStringList list;
    list.Add("x");
    EXPECT_THROW(list.Strings(1), EStringListError);
    EXPECT_THROW(list.Strings(-1), EStringListError);
    EXPECT_THROW(list.Delete(1), EStringListError);
    EXPECT_THROW(list.Objects(5), EStringListError);
    EXPECT_THROW(list.Insert(2, "y"), EStringListError);
    list.Insert(1, "y");  // one past the end appends
    EXPECT_EQ(list.Strings(1), "y");
}

TEST(StringList, TextSplitsAtEveryLineEndAndJoinsWithCrLf) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line end at the very end of the text opens no further line, while LF CR counts as two ends
    // with an empty line between them.
    const Case cases[] = {
        {"a\rb\rc\r", {"a", "b", "c"}},
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r", {""}},
        {"", {}},
        {"key\rX\r \r", {"key", "X", " "}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(c.text);
    }
    TStringList list;
    list.Add("a");
    list.Add("");
    // The last line gets its CR LF too; that is how the trailing empty line survives in the text.
    EXPECT_EQ(list.Text(), "a\r\n\r\n");
}

}  // namespace
