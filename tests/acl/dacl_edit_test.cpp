// The edit of an access list for one write, as a table: the list before, the write, the list
// after. Accounts are told apart by SID, so a namesake in another domain keeps its ACEs.
#include "dacl_edit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Distinct SIDs in the binary layout; only equality matters here.
std::vector<BYTE> Sid(BYTE rid) { return {1, 1, 0, 0, 0, 0, 0, 5, rid, 0, 0, 0}; }

// Each row of the table writes for kAlice. The other two SIDs belong to bystanders whose ACEs must
// come through the write unchanged.
const std::vector<BYTE> kAlice = Sid(1);
const std::vector<BYTE> kAliceOtherDomain = Sid(2);
const std::vector<BYTE> kBob = Sid(3);

constexpr BYTE A = kAceTypeAllowed;
constexpr BYTE D = kAceTypeDenied;

AceRecord Ace(BYTE type, BYTE flags, DWORD mask, const std::vector<BYTE>& sid) {
    return MakeAceRecord(type, flags, mask, sid);
}

enum class Write { Directory, File, Printer };

// The scale of code depends on write. A directory write packs the directory part into the high 16
// bits and the file part into the low 16 bits, a file write uses the low half alone, and a printer
// write takes a level of 0, 1, 2 or 4.
struct EditCase {
    const char* what;
    AceList before;
    Write write;
    DWORD code;
    AceList after;
};

// Alice holds the second and fourth ACE, with others before and between them, so an expected list
// shows both that her old ACEs went and that the rest kept their order. Flag 2 is container
// inherit, 9 is object inherit with inherit only, and 3 is both kinds of inheritance on the object
// itself as well.
const AceList kStart = {Ace(A, 3, 0x1F01FF, kBob), Ace(A, 2, 0x1200A9, kAlice),
                        Ace(A, 9, 0xA0000000, kAliceOtherDomain), Ace(A, 9, 0x80000000, kAlice)};

// Denies stand in front because Windows walks the list in order and an earlier allow would win.
// Take 0x00050080: the low half 0x80 becomes a deny with flags 9 and the generic mask 0x10000000
// at the front, and the high half 5 becomes an allow with flags 2 and 0x1200A9 at the end. A zero
// file half writes no ACE, while a zero directory half still writes one with an empty mask.
const EditCase kEditCases[] = {
    {"directory no access: both denies lead, in order",
     kStart,
     Write::Directory,
     0x00800080,
     {Ace(D, 9, 0x10000000, kAlice), Ace(D, 2, 0x1F01FF, kAlice), Ace(A, 3, 0x1F01FF, kBob),
      Ace(A, 9, 0xA0000000, kAliceOtherDomain)}},
    {"directory no access on the directory half only leads the list",
     kStart,
     Write::Directory,
     0x00800005,
     {Ace(D, 2, 0x1F01FF, kAlice), Ace(A, 3, 0x1F01FF, kBob),
      Ace(A, 9, 0xA0000000, kAliceOtherDomain), Ace(A, 9, 0xA0000000, kAlice)}},
    {"directory no access on the file half only",
     kStart,
     Write::Directory,
     0x00050080,
     {Ace(D, 9, 0x10000000, kAlice), Ace(A, 3, 0x1F01FF, kBob),
      Ace(A, 9, 0xA0000000, kAliceOtherDomain), Ace(A, 2, 0x1200A9, kAlice)}},
    {"directory full control appends file then directory ACE",
     kStart,
     Write::Directory,
     0x00400040,
     {Ace(A, 3, 0x1F01FF, kBob), Ace(A, 9, 0xA0000000, kAliceOtherDomain),
      Ace(A, 9, 0x10000000, kAlice), Ace(A, 2, 0x1F01FF, kAlice)}},
    {"directory with zero file part writes no file ACE",
     kStart,
     Write::Directory,
     0x00050000,
     {Ace(A, 3, 0x1F01FF, kBob), Ace(A, 9, 0xA0000000, kAliceOtherDomain),
      Ace(A, 2, 0x1200A9, kAlice)}},
    {"directory zero writes a zero directory ACE",
     kStart,
     Write::Directory,
     0,
     {Ace(A, 3, 0x1F01FF, kBob), Ace(A, 9, 0xA0000000, kAliceOtherDomain), Ace(A, 2, 0, kAlice)}},
    {"directory write for a new account",
     {},
     Write::Directory,
     0x000F000F,
     {Ace(A, 9, 0xE0010000, kAlice), Ace(A, 2, 0x1301BF, kAlice)}},
    {"file no access drops the account's allows",
     kStart,
     Write::File,
     0x80,
     {Ace(D, 0, 0x1F01FF, kAlice), Ace(A, 3, 0x1F01FF, kBob),
      Ace(A, 9, 0xA0000000, kAliceOtherDomain)}},
    {"file write keeps the low half only",
     kStart,
     Write::File,
     0x00400005,
     {Ace(A, 3, 0x1F01FF, kBob), Ace(A, 9, 0xA0000000, kAliceOtherDomain),
      Ace(A, 0, 0x1200A9, kAlice)}},
    {"file write replaces a deny",
     {Ace(D, 0, 0x1F01FF, kAlice), Ace(A, 0, 0x1F01FF, kBob)},
     Write::File,
     0x40,
     {Ace(A, 0, 0x1F01FF, kBob), Ace(A, 0, 0x1F01FF, kAlice)}},
    {"file No Access mixed with other bits is not a deny",
     {},
     Write::File,
     0x81,
     {Ace(A, 0, 0, kAlice)}},
    {"printer no access pair leads, printer ACE first",
     kStart,
     Write::Printer,
     0,
     {Ace(D, 2, 0xF000C, kAlice), Ace(D, 9, 0x10000000, kAlice), Ace(A, 3, 0x1F01FF, kBob),
      Ace(A, 9, 0xA0000000, kAliceOtherDomain)}},
    {"printer print is one ACE",
     {Ace(A, 2, 0xF000C, kBob)},
     Write::Printer,
     1,
     {Ace(A, 2, 0xF000C, kBob), Ace(A, 2, 0x20008, kAlice)}},
    {"printer manage documents appends document ACE first",
     {},
     Write::Printer,
     2,
     {Ace(A, 9, 0x10000000, kAlice), Ace(A, 2, 0x20000, kAlice)}},
    {"printer full control",
     {Ace(D, 2, 0xF000C, kAlice)},
     Write::Printer,
     4,
     {Ace(A, 9, 0x10000000, kAlice), Ace(A, 2, 0xF000C, kAlice)}},
    {"printer code that names no level changes nothing", kStart, Write::Printer, 3, kStart},
};

TEST(DaclEdit, ComputesTheListOfOneWrite) {
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        // The edit works in place, so each row starts from its own copy and kStart stays intact
        // for the next one.
        AceList aces = c.before;
        switch (c.write) {
            case Write::Directory:
                DaclSetDirectoryRights(aces, kAlice, c.code);
                break;
            case Write::File:
                DaclSetFileRights(aces, kAlice, c.code);
                break;
            case Write::Printer:
                // The result tells whether the code named a level. Code 3 is the one row that
                // names none, so it must return false and leave the list equal to kStart.
                EXPECT_EQ(DaclSetPrinterRights(aces, kAlice, c.code), c.code != 3);
                break;
        }
        // Whole lists are compared, so a right ACE in the wrong place fails as well as a wrong
        // mask or flag.
        EXPECT_EQ(aces, c.after);
    }
}

TEST(DaclEdit, RemovalComparesSidsNotNames) {
    AceList aces = kStart;
    // The return value counts the ACEs removed: Alice has two in kStart, one for the directory and
    // one for its files. The second call below finds none left and returns 0, leaving no error to
    // handle.
    EXPECT_EQ(DaclRemoveAccount(aces, kAlice), 2u);
    EXPECT_EQ(aces, (AceList{Ace(A, 3, 0x1F01FF, kBob), Ace(A, 9, 0xA0000000, kAliceOtherDomain)}));
    EXPECT_EQ(DaclRemoveAccount(aces, kAlice), 0u);
}

// The three kinds differ in inheritance. A file needs one ACE without flags, a directory uses one
// ACE with flags 3 to cover itself and what is created in it, and a printer needs a pair, the
// document ACE first and then the printer's own.
TEST(DaclEdit, ObjectsWithoutAListStartFromEveryoneFullControl) {
    const auto everyone = Sid(9);
    EXPECT_EQ(DaclEveryoneFullControl(DaclObject::File, everyone),
              (AceList{Ace(A, 0, 0x1F01FF, everyone)}));
    EXPECT_EQ(DaclEveryoneFullControl(DaclObject::Directory, everyone),
              (AceList{Ace(A, 3, 0x1F01FF, everyone)}));
    EXPECT_EQ(DaclEveryoneFullControl(DaclObject::Printer, everyone),
              (AceList{Ace(A, 9, 0x10000000, everyone), Ace(A, 2, 0xF000C, everyone)}));
}

}  // namespace
