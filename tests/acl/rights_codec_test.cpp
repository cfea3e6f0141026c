// The rights codec as one table per direction: ACEs of one account -> Details and rights code,
// and code parts -> masks. Every row is a case an administrator can meet on a real volume.
#include "rights_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acl_decode.h"
#include "acl_entry.h"
#include "printer_codec.h"

namespace {

// An ACE without its account. Named() adds the account, so a row can stay short and still hold
// several ACEs of one owner.
struct Ace {
    BYTE type;
    BYTE flags;
    DWORD mask;
};

constexpr BYTE A = kAceTypeAllowed;
constexpr BYTE D = kAceTypeDenied;
constexpr bool kDir = true;
constexpr bool kFile = false;

// For a directory, details holds the directory text first and the file text second. In rights the
// directory part sits 16 bits above the file part, so "List(RX) (Not Specified)" goes with
// 0x00050000 and a file's "Read(RX)" with plain 5.
struct DecodeCase {
    const char* what;
    bool isDir;
    std::vector<Ace> aces;
    const char* details;
    DWORD rights;
};

// The value true says that the SID was resolved to a name. Decoding skips an ACE where it is
// false, whatever rights it carries.
std::vector<DecodedAce> Named(const std::vector<Ace>& aces, const char* name) {
    std::vector<DecodedAce> out;
    for (const Ace& a : aces) out.push_back(DecodedAce{a.type, a.flags, a.mask, true, name});
    return out;
}

// Both parts together choose the label. A directory mask of 0x1200A9 reads "List" alone and "Read"
// beside files with RX, but "Special Access" beside files with R only. An ACE of flags 3 feeds
// both parts, so one 0x1F01FF gives 0x00400040. Letters add up: 0x000D0000 holds delete (8),
// change permissions (0x10) and take ownership (0x20), which makes 0x38, or 0x00380000 in the
// directory part. A row with empty details and nonzero rights is expected too, since text and bits
// are kept apart.
const DecodeCase kDecodeCases[] = {
    // Directories: a file-inherit ACE (9) and a directory ACE (2) make one entry.
    {"read pair", kDir, {{A, 9, 0xA0000000}, {A, 2, 0x1200A9}}, "Read(RX) (RX)", 0x00050005},
    {"full control pair",
     kDir,
     {{A, 9, 0x10000000}, {A, 2, 0x1F01FF}},
     "Full Control(All) (All)",
     0x00400040},
    {"no access pair",
     kDir,
     {{D, 9, 0x10000000}, {D, 2, 0x1F01FF}},
     "No Access(None) (None)",
     0x00800080},
    {"list alone", kDir, {{A, 2, 0x1200A9}}, "List(RX) (Not Specified)", 0x00050000},
    {"list generic", kDir, {{A, 2, 0xA0000000}}, "List(RX) (Not Specified)", 0x00050000},
    {"add alone", kDir, {{A, 2, 0x1201B6}}, "Add(WX) (Not Specified)", 0x00060000},
    {"add+read with read files",
     kDir,
     {{A, 2, 0x1201BF}, {A, 9, 0xA0000000}},
     "Add+Read(RWX) (RX)",
     0x00070005},
    {"add+read with other files",
     kDir,
     {{A, 2, 0x1201BF}, {A, 9, 0x80000000}},
     "Special Access(RWX) (R)",
     0x00070001},
    {"add with files",
     kDir,
     {{A, 2, 0x1201B6}, {A, 9, 0x80000000}},
     "Special Access(WX) (R)",
     0x00060001},
    {"list with other files",
     kDir,
     {{A, 2, 0x1200A9}, {A, 9, 0x80000000}},
     "Special Access(RX) (R)",
     0x00050001},
    {"change pair",
     kDir,
     {{A, 2, 0x1301BF}, {A, 9, 0xE0010000}},
     "Change(RWXD) (RWXD)",
     0x000F000F},
    {"change generic with read files",
     kDir,
     {{A, 2, 0xE0010000}, {A, 9, 0xA0000000}},
     "Special Access(RWXD) (RX)",
     0x000F0005},
    {"add with unspecified files",
     kDir,
     {{A, 2, 0x1201B6}, {A, 9, 0}},
     "Add(WX) (Not Specified)",
     0x00060000},
    {"list with unspecified files",
     kDir,
     {{A, 2, 0x1200A9}, {A, 9, 0}},
     "Special Access(RX) (Not Specified)",
     0x00050000},
    {"change with other files",
     kDir,
     {{A, 2, 0x1301BF}, {A, 9, 0x80000000}},
     "Special Access(RWXD) (R)",
     0x000F0001},
    {"letters beside files stay as they are",
     kDir,
     {{A, 2, 0xC0000000}, {A, 9, 0x80000000}},
     "Special Access(RW) (R)",
     0x00030001},
    {"files denied by the full mask read (None)",
     kDir,
     {{A, 2, 0x1200A9}, {D, 9, 0x1F01FF}},
     "Special Access(RX) (None)",
     0x00050080},
    {"zero directory mask alone", kDir, {{A, 2, 0}}, "Special Access() (Not Specified)", 0},
    {"zero directory mask with files",
     kDir,
     {{A, 2, 0}, {A, 9, 0x80000000}},
     "No Access(None) (R)",
     0x00000001},
    {"full control beside read files",
     kDir,
     {{A, 2, 0x1F01FF}, {A, 9, 0xA0000000}},
     "SpecialAccess(All) (RX)",
     0x00400005},
    {"one ACE for both parts", kDir, {{A, 3, 0x1F01FF}}, "Full Control(All) (All)", 0x00400040},
    {"both parts by one read ACE", kDir, {{A, 3, 0x1200A9}}, "Read(RX) (RX)", 0x00050005},
    {"both parts by one change ACE", kDir, {{A, 3, 0x1301BF}}, "Change(RWXD) (RWXD)", 0x000F000F},
    {"both parts by one add+read ACE",
     kDir,
     {{A, 3, 0x1201BF}},
     "Special Access(RWX) (RWX)",
     0x00070007},
    {"both parts denied by one ACE",
     kDir,
     {{D, 3, 0x1F01FF}},
     "No Access(None) (None)",
     0x00800080},
    {"files only", kDir, {{A, 9, 0xC0000000}}, "(RW)", 0x00000003},
    {"files and subfolders only", kDir, {{A, 11, 0x80000000}}, "(R)", 0x00000001},
    {"subfolders only", kDir, {{A, 10, 0x1200A9}}, "List(RX) (Not Specified)", 0x00050000},
    {"special letters",
     kDir,
     {{A, 2, 0x000D0000}},
     "Special Access(DPO) (Not Specified)",
     0x00380000},
    {"special letters are ORed",
     kDir,
     {{A, 2, 0x00010000}, {A, 0, 0x00040000}},
     "Special Access(P) (Not Specified)",
     0x00180000},
    {"named case overwrites letters",
     kDir,
     {{A, 2, 0x00010000}, {A, 0, 0x1200A9}},
     "List(RX) (Not Specified)",
     0x00050000},
    {"directory deny full",
     kDir,
     {{D, 2, 0x1F01FF}},
     "No Access(None) (Not Specified)",
     0x00800000},
    {"directory deny generic",
     kDir,
     {{D, 2, 0x10000000}},
     "No Access(None) (Not Specified)",
     0x00800000},
    {"directory deny beside allowed files",
     kDir,
     {{D, 2, 0x1F01FF}, {A, 9, 0xA0000000}},
     "No Access(None) (RX)",
     0x00800005},
    // Flags the routing ignores on a directory: object inherit alone, no-propagate, inherited.
    {"object inherit alone ignored", kDir, {{A, 1, 0x1F01FF}}, "", 0},
    {"no-propagate ignored", kDir, {{A, 4, 0x1F01FF}}, "", 0},
    {"inherit-only alone ignored", kDir, {{A, 8, 0x1F01FF}}, "", 0},
    {"no-propagate beside container inherit ignored", kDir, {{A, 6, 0x1F01FF}}, "", 0},
    {"inherit-only with no-propagate ignored", kDir, {{A, 12, 0x1F01FF}}, "", 0},
    {"inherited bit ignored", kDir, {{A, 0x12, 0x1F01FF}}, "", 0},
    {"inherited file part ignored", kDir, {{A, 0x19, 0x1F01FF}}, "", 0},
    // A later ACE that yields no text blanks the part, the earlier bits stay.
    {"deny after allow blanks the file part", kFile, {{A, 0, 0x1200A9}, {D, 0, 0x1200A9}}, "", 5},
    {"deny after allow blanks the directory part",
     kDir,
     {{A, 2, 0x1200A9}, {D, 2, 0x1200A9}},
     "",
     0x00050000},
    {"other ACE type blanks", kFile, {{A, 0, 0x1200A9}, {2, 0, 0x1F01FF}}, "", 5},
    {"other ACE type blanks the directory part",
     kDir,
     {{A, 2, 0x1200A9}, {2, 2, 0x1F01FF}},
     "",
     0x00050000},
    {"deny in front, allow later", kFile, {{D, 0, 0x1F01FF}, {A, 0, 0x1200A9}}, "Read(RX)", 0x85},
    // Files: every ACE counts whatever its flags.
    {"file read", kFile, {{A, 0, 0x1200A9}}, "Read(RX)", 5},
    {"file read write", kFile, {{A, 0, 0x12019F}}, "(RW)", 3},
    {"file no access", kFile, {{D, 0, 0x1F01FF}}, "No Access(None)", 0x80},
    {"file generic deny", kFile, {{D, 0, 0x10000000}}, "(None)", 0x80},
    {"file zero mask", kFile, {{A, 0, 0}}, "(Not Specified)", 0},
    {"file change", kFile, {{A, 0, 0x1301BF}}, "Change(RWXD)", 0x0F},
    {"file full", kFile, {{A, 0, 0x1F01FF}}, "Full Control(All)", 0x40},
    {"file flags 1 counts", kFile, {{A, 1, 0x1F01FF}}, "Full Control(All)", 0x40},
    {"file inherited bit counts", kFile, {{A, 0x10, 0x1200A9}}, "Read(RX)", 5},
    {"file letters", kFile, {{A, 0, 0x000C0000}}, "(PO)", 0x30},
    {"file letters none", kFile, {{A, 0, 0x00000001}}, "()", 0},
    {"file letters from generic bits", kFile, {{A, 0, 0x90000000}}, "(R)", 0x01},
    {"file deny other mask", kFile, {{D, 0, 0x1200A9}}, "", 0},
    {"file read then write", kFile, {{A, 0, 0x80000000}, {A, 0, 0x40000000}}, "(W)", 3},
};

TEST(RightsCodec, DecodesOneAccount) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.what);
        CAclEntryList entries;
        DecodePathAces(Named(c.aces, "DOM\\alice"), c.isDir, entries);
        // An account gets its entry even when its ACEs yield neither text nor rights, as in the
        // rows whose flags are ignored.
        ASSERT_EQ(entries.GetSize(), 1u);
        EXPECT_EQ(entries.GetAt(0).name, "DOM\\alice");
        EXPECT_EQ(entries.GetAt(0).details, c.details);
        EXPECT_EQ(entries.GetAt(0).rights, c.rights);
    }
}

// One type and mask, read once as a file's and once as a directory's. The same letters give the
// same bits 16 places apart: delete alone is 0x08 for a file and 0x080000 for a directory. The
// words can differ, as 0xA0000000 is "(RX)" for a file but "List(RX)" for a directory.
struct TextCase {
    BYTE type;
    DWORD mask;
    const char* fileText;
    DWORD fileBits;
    const char* dirText;
    DWORD dirBits;
};

// Each named mask of both parts, as seen from a file and from a directory.
const TextCase kTextCases[] = {
    {A, 0x00000000, "(Not Specified)", 0x00, "Special Access()", 0},
    {A, 0x00010000, "(D)", 0x08, "Special Access(D)", 0x080000},
    {A, 0x001200A9, "Read(RX)", 0x05, "List(RX)", 0x050000},
    {A, 0x001201B6, "(WX)", 0x06, "Add(WX)", 0x060000},
    {A, 0x001201BF, "(RWX)", 0x07, "Add+Read(RWX)", 0x070000},
    {A, 0x001301BF, "Change(RWXD)", 0x0F, "Change(RWXD)", 0x0F0000},
    {A, 0x001F01FF, "Full Control(All)", 0x40, "Full Control(All)", 0x400000},
    {A, 0x10000000, "(All)", 0x40, "Full Control(All)", 0x400000},
    {A, 0x20000000, "(X)", 0x04, "Special Access(X)", 0x040000},
    {A, 0x20010000, "(XD)", 0x0C, "Special Access(XD)", 0x0C0000},
    {A, 0x40000000, "(W)", 0x02, "Special Access(W)", 0x020000},
    {A, 0x40010000, "(WD)", 0x0A, "Special Access(WD)", 0x0A0000},
    {A, 0x60000000, "(WX)", 0x06, "Special Access(WX)", 0x060000},
    {A, 0x60010000, "(WXD)", 0x0E, "Special Access(WXD)", 0x0E0000},
    {A, 0x80000000, "(R)", 0x01, "Special Access(R)", 0x010000},
    {A, 0x80010000, "(RD)", 0x09, "Special Access(RD)", 0x090000},
    {A, 0xA0000000, "(RX)", 0x05, "List(RX)", 0x050000},
    {A, 0xA0010000, "(RXD)", 0x0D, "Special Access(RXD)", 0x0D0000},
    {A, 0xC0000000, "(RW)", 0x03, "Special Access(RW)", 0x030000},
    {A, 0xC0010000, "(RWD)", 0x0B, "Special Access(RWD)", 0x0B0000},
    {A, 0xE0000000, "(RWX)", 0x07, "Special Access(RWX)", 0x070000},
    {A, 0xE0010000, "(RWXD)", 0x0F, "Change(RWXD)", 0x0F0000},
    {A, 0x001F0000, "(DPO)", 0x38, "Special Access(DPO)", 0x380000},
    // A letter needs every bit of its FILE_GENERIC_* mask; GENERIC_ALL gives no letter.
    {A, 0x00120088, "()", 0x00, "Special Access()", 0},
    {A, 0x10010000, "(D)", 0x08, "Special Access(D)", 0x080000},
    {A, 0xF00D0000, "(RWXDPO)", 0x3F, "Special Access(RWXDPO)", 0x3F0000},
    {D, 0x10000000, "(None)", 0x80, "No Access(None)", 0x800000},
    {D, 0x001F01FF, "No Access(None)", 0x80, "No Access(None)", 0x800000},
    {D, 0x001200A9, "", 0, "", 0},
    {D, 0x00000000, "", 0, "", 0},
    {2, 0x001F01FF, "", 0, "", 0},
};

TEST(RightsCodec, NamesEachMaskOfBothParts) {
    for (const TextCase& c : kTextCases) {
        // The table rows have no names, so the type and the mask in hex identify the one that
        // failed.
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " mask 0x" << std::hex << c.mask);
        // The code is passed by reference and letters are ORed into it, so it starts at zero for
        // each row and each function. What stands in it afterwards comes from this mask alone.
        DWORD fileCode = 0;
        EXPECT_EQ(FilePartText(c.type, c.mask, fileCode), c.fileText);
        EXPECT_EQ(fileCode, c.fileBits);
        DWORD dirCode = 0;
        EXPECT_EQ(DirPartText(c.type, c.mask, dirCode), c.dirText);
        EXPECT_EQ(dirCode, c.dirBits);
    }
}

// Follows one code through three calls. It starts as 0x00380000, the named mask 0x1200A9 replaces
// it with 0x00050000, and the letter P then ORs in 0x00100000 to make 0x00150000. Because of this,
// the order of an account's ACEs affects its final code.
TEST(RightsCodec, NamedDirectoryMasksSetTheCodeAndLettersOrIt) {
    DWORD code = 0x00380000;
    EXPECT_EQ(DirPartText(A, 0x1200A9, code), "List(RX)");
    EXPECT_EQ(code, 0x00050000u);
    EXPECT_EQ(DirPartText(A, 0x00040000, code), "Special Access(P)");
    EXPECT_EQ(code, 0x00150000u);
    // A deny of less than full access has no text and must not touch the code, so rights gathered
    // from earlier ACEs stay.
    DWORD untouched = 0x00050000;
    EXPECT_EQ(DirPartText(D, 0x1200A9, untouched), "");
    EXPECT_EQ(untouched, 0x00050000u);
}

// The table below shows two rules. R, W, X and D combine freely, but full control (0x40) and no
// access (0x80) must stand alone among these, so 0x41 and 0x81 map to zero. The P and O bits are
// added apart from that: 0x51 loses its 0x41 and keeps 0x040000 for P. With 0x50 the extra bit
// shows only in the generic mask, 0x10040000, because 0x1F01FF already contains it.
struct MaskCase {
    DWORD part;
    DWORD fileMask;
    DWORD genericMask;
};

// File part values and their masks; the directory part is checked 16 places higher.
const MaskCase kMaskCases[] = {
    {0x00, 0, 0},
    {0x01, 0x120089, 0x80000000},
    {0x02, 0x120116, 0x40000000},
    {0x04, 0x1200A0, 0x20000000},
    {0x08, 0x010000, 0x00010000},
    {0x05, 0x1200A9, 0xA0000000},
    {0x07, 0x1201BF, 0xE0000000},
    {0x0F, 0x1301BF, 0xE0010000},
    {0x40, 0x1F01FF, 0x10000000},
    {0x80, 0x1F01FF, 0x10000000},
    {0x10, 0x040000, 0x00040000},
    {0x20, 0x080000, 0x00080000},
    {0x30, 0x0C0000, 0x000C0000},
    {0x15, 0x1600A9, 0xA0040000},
    {0x50, 0x1F01FF, 0x10040000},
    {0x90, 0x1F01FF, 0x10040000},
    {0xA0, 0x1F01FF, 0x10080000},
    {0x41, 0, 0},
    {0xC0, 0, 0},
    {0x81, 0, 0},
    {0x51, 0x040000, 0x00040000},
    {0x100, 0, 0},
    {0x130, 0x0C0000, 0x000C0000},
};

TEST(RightsCodec, MapsCodePartsToMasks) {
    for (const MaskCase& c : kMaskCases) {
        SCOPED_TRACE(testing::Message() << "part 0x" << std::hex << c.part);
        EXPECT_EQ(FileCodeToMask(c.part), c.fileMask);
        EXPECT_EQ(FileCodeToGenericMask(c.part), c.genericMask);
        // A directory shares the specific masks of a file, so the same expected value serves once
        // the part is shifted into the high half.
        EXPECT_EQ(DirCodeToMask(c.part << kDirPartShift), c.fileMask);
    }
    // The directory function sees only the high half; bits above No Access map to nothing.
    EXPECT_EQ(DirCodeToMask(0x01000000), 0u);
    // An unknown high bit is dropped by itself: 0x01100000 still yields the mask of its P bit.
    EXPECT_EQ(DirCodeToMask(0x01100000), 0x040000u);
}

// No Access is left out because it shares its masks with full control. The difference lies in the
// ACE type, and these calls pass an allow, so 0x80 would come back as 0x40.
TEST(RightsCodec, EncodedMasksDecodeToTheSameCode) {
    // What the writers store must read back as the code written, for every plain combination.
    for (DWORD part : {0x01u, 0x02u, 0x03u, 0x04u, 0x05u, 0x06u, 0x07u, 0x08u, 0x09u, 0x0Au, 0x0Bu,
                       0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x40u}) {
        SCOPED_TRACE(testing::Message() << "part 0x" << std::hex << part);
        DWORD fileCode = 0;
        // The generic form is what an inherit-only file ACE carries. Part 3, for example, becomes
        // 0xC0000000 and reads back as R and W, which is 3 again.
        FilePartText(A, FileCodeToGenericMask(part), fileCode);
        EXPECT_EQ(fileCode, part);
        // A fresh variable is needed here, since leftover bits from the generic form would hide a
        // letter that the specific mask failed to give.
        DWORD fileCode2 = 0;
        FilePartText(A, FileCodeToMask(part), fileCode2);
        EXPECT_EQ(fileCode2, part);
        DWORD dirCode = 0;
        DirPartText(A, DirCodeToMask(part << kDirPartShift), dirCode);
        EXPECT_EQ(dirCode, part << kDirPartShift);
    }
}

// The name is the key. A second merge for it replaces details and rights without moving the entry,
// so the position from the first appearance holds. The rights are replaced, not ORed: 5 followed
// by 0x40 leaves 0x40.
TEST(EntryList, MergeReplacesInPlaceAndComparesNamesExactly) {
    CAclEntryList entries;
    // With an empty directory text the details are the file text alone, as for a file.
    std::string dir, file = "Read(RX)";
    MergeEntry(entries, "DOM\\alice", dir, file, 0, 5);
    file = "(R)";
    MergeEntry(entries, "Everyone", dir, file, 0, 1);
    file = "Full Control(All)";
    MergeEntry(entries, "DOM\\alice", dir, file, 0, 0x40);
    ASSERT_EQ(entries.GetSize(), 2u);
    EXPECT_EQ(entries.GetAt(0).name, "DOM\\alice");
    EXPECT_EQ(entries.GetAt(0).details, "Full Control(All)");
    EXPECT_EQ(entries.GetAt(0).rights, 0x40u);
    // Only the case of the name differs, and that makes it a third account. The first entry must
    // keep its 0x40.
    file = "(R)";
    MergeEntry(entries, "dom\\ALICE", dir, file, 0, 1);
    ASSERT_EQ(entries.GetSize(), 3u);
    EXPECT_EQ(entries.GetAt(2).name, "dom\\ALICE");
    EXPECT_EQ(entries.GetAt(0).rights, 0x40u);
}

// The entries come out as C, DOM\a and b, the order in which the names first appear, although the
// ACEs of each lie apart.
TEST(AclDecode, GroupsByFirstAppearanceAndSkipsUnnamedSids) {
    // A, B, A again, then an ACE whose SID has no name, then a deny of C at the front of its
    // entry's ACEs: A combines its first and third ACE; nobody receives the unnamed ACE's rights.
    std::vector<DecodedAce> aces = {
        {D, 0, 0x1F01FF, true, "C"}, {A, 9, 0xA0000000, true, "DOM\\a"},
        {A, 2, 0x1F01FF, true, "b"}, {A, 2, 0x1200A9, true, "DOM\\a"},
        {A, 2, 0x1F01FF, false, ""}, {A, 9, 0x10000000, true, "b"},
        {A, 2, 0x1200A9, true, "C"},
    };
    CAclEntryList entries;
    DecodePathAces(aces, true, entries);
    ASSERT_EQ(entries.GetSize(), 3u);
    EXPECT_EQ(entries.GetAt(0).name, "C");
    // C's deny has flags 0 and still counts for the directory part. Its later allow of 0x1200A9
    // then replaces the text, so the entry reads "List" and not "No Access".
    EXPECT_EQ(entries.GetAt(0).details, "List(RX) (Not Specified)");
    EXPECT_EQ(entries.GetAt(1).name, "DOM\\a");
    EXPECT_EQ(entries.GetAt(1).details, "Read(RX) (RX)");
    EXPECT_EQ(entries.GetAt(1).rights, 0x00050005u);
    EXPECT_EQ(entries.GetAt(2).name, "b");
    // The unnamed ACE stands between the two of b and has no influence on it: b gets 0x40 for the
    // directory from its own flags 2 ACE and 0x40 for files from its flags 9 ACE.
    EXPECT_EQ(entries.GetAt(2).rights, 0x00400040u);
}

// Lists of many accounts are grouped the same way as short ones, also when an account comes back
// after the groups have outgrown a short list: first appearance orders, names compare exactly.
TEST(AclDecode, ManyAccountsGroupAsFewDo) {
    // The same expectations run for few and for many accounts, so a change in how names are looked
    // up must not alter order or result.
    for (int accounts : {3, 8, 9, 40}) {
        SCOPED_TRACE(accounts);
        std::vector<DecodedAce> aces;
        // Each account's file-inherit ACE, then each one's directory ACE, then a case twin of
        // the first account that is an account of its own.
        for (int i = 0; i < accounts; ++i)
            aces.push_back({A, 9, 0xA0000000, true, "DOM\\u" + std::to_string(i)});
        for (int i = 0; i < accounts; ++i)
            aces.push_back({A, 2, 0x1200A9, true, "DOM\\u" + std::to_string(i)});
        aces.push_back({A, 2, 0x1F01FF, true, "dom\\U0"});
        CAclEntryList entries;
        DecodePathAces(aces, true, entries);
        ASSERT_EQ(entries.GetSize(), static_cast<std::size_t>(accounts) + 1);
        for (int i = 0; i < accounts; ++i) {
            EXPECT_EQ(entries.GetAt(i).name, "DOM\\u" + std::to_string(i));
            // The two ACEs of an account are a full round of the others apart. 0x00050005 shows
            // that both reached the same entry, with 5 from each.
            EXPECT_EQ(entries.GetAt(i).rights, 0x00050005u);
        }
        EXPECT_EQ(entries.GetAt(accounts).name, "dom\\U0");

        // Merging again updates in place, whichever way the entry is found.
        std::string dir, file = "Full Control(All)";
        // The last account and the first are updated, and the size must stay as it was. A lookup
        // that missed either name would append a duplicate.
        MergeEntry(entries, "DOM\\u" + std::to_string(accounts - 1), dir, file, 0, 0x40);
        MergeEntry(entries, "DOM\\u0", dir, file, 0, 0x40);
        ASSERT_EQ(entries.GetSize(), static_cast<std::size_t>(accounts) + 1);
        EXPECT_EQ(entries.GetAt(accounts - 1).rights, 0x40u);
        EXPECT_EQ(entries.GetAt(0).rights, 0x40u);
        entries.RemoveAll();
        MergeEntry(entries, "DOM\\u0", dir, file, 0, 0x40);
        EXPECT_EQ(entries.GetSize(), 1u);
    }
}

// The code is a level and not a set of bits: 0 is No Access, 1 Print, 2 Manage Documents and 4
// Full Control.
struct PrinterCase {
    const char* what;
    std::vector<Ace> aces;
    const char* details;
    DWORD code;
};

// A level is a fixed combination of the printer ACE's mask and the presence of the document ACE
// with flags 9. Any row that matches none reads as No Access: 0x20008 is Print alone, but with a
// document ACE beside it the code is 0. The mask of an ACE with flags 3 or 11 is ignored, yet its
// type still counts when it comes last, so {D, 3, 0} at the end turns full control into No Access.
// Of several printer ACEs, the last one gives the mask.
const PrinterCase kPrinterCases[] = {
    {"print", {{A, 2, 0x20008}}, "Print", 1},
    {"manage documents", {{A, 9, 0x10000000}, {A, 2, 0x20000}}, "Manage Documents", 2},
    {"full control", {{A, 9, 0x10000000}, {A, 2, 0xF000C}}, "Full Control", 4},
    {"full control, printer ACE flags 0", {{A, 9, 0x10000000}, {A, 0, 0xF000C}}, "Full Control", 4},
    {"full control, printer ACE flags 10",
     {{A, 10, 0xF000C}, {A, 9, 0x10000000}},
     "Full Control",
     4},
    {"no access pair", {{D, 2, 0xF000C}, {D, 9, 0x10000000}}, "No Access", 0},
    {"document ACE alone", {{A, 9, 0x10000000}}, "No Access", 0},
    {"print needs no document ACE", {{A, 2, 0x20008}, {A, 9, 0x10000000}}, "No Access", 0},
    {"last ACE denies", {{A, 9, 0x10000000}, {A, 2, 0xF000C}, {D, 3, 0}}, "No Access", 0},
    {"printer ACE denied, last allows", {{D, 2, 0xF000C}, {A, 9, 0x10000000}}, "No Access", 0},
    {"flags 3 counts only by type", {{A, 2, 0x20008}, {A, 3, 0xF000C}}, "Print", 1},
    {"flags 11 counts only by type",
     {{A, 9, 0x10000000}, {A, 2, 0xF000C}, {A, 11, 0}},
     "Full Control",
     4},
    {"last printer ACE decides",
     {{A, 2, 0x20008}, {A, 2, 0x20000}, {A, 9, 0x10000000}},
     "Manage Documents",
     2},
};

// A combination without a level still produces an entry, so the account stays visible as No
// Access.
TEST(PrinterCodec, DecodesTheFourLevels) {
    for (const PrinterCase& c : kPrinterCases) {
        SCOPED_TRACE(c.what);
        CAclEntryList entries;
        DecodePrinterAces(Named(c.aces, "Everyone"), entries);
        ASSERT_EQ(entries.GetSize(), 1u);
        EXPECT_EQ(entries.GetAt(0).details, c.details);
        EXPECT_EQ(entries.GetAt(0).rights, c.code);
    }
}

}  // namespace
