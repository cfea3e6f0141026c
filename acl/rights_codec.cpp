#include "rights_codec.h"

#include <array>

namespace {

struct NamedMask {
    DWORD mask;
    const char* text;
    DWORD bits;
};

// Allowed masks with a name of their own as seen by a file. Generic masks appear here because
// the entry that new files of a directory inherit is written with generic rights.
constexpr std::array<NamedMask, 20> kFileAllowed{{
    {0x00000000, "(Not Specified)", 0x00},
    {0x00010000, "(D)", 0x08},
    {0x001200A9, "Read(RX)", 0x05},
    {0x001301BF, "Change(RWXD)", 0x0F},
    {0x001F01FF, "Full Control(All)", 0x40},
    {0x10000000, "(All)", 0x40},
    {0x20000000, "(X)", 0x04},
    {0x20010000, "(XD)", 0x0C},
    {0x40000000, "(W)", 0x02},
    {0x40010000, "(WD)", 0x0A},
    {0x60000000, "(WX)", 0x06},
    {0x60010000, "(WXD)", 0x0E},
    {0x80000000, "(R)", 0x01},
    {0x80010000, "(RD)", 0x09},
    {0xA0000000, "(RX)", 0x05},
    {0xA0010000, "(RXD)", 0x0D},
    {0xC0000000, "(RW)", 0x03},
    {0xC0010000, "(RWD)", 0x0B},
    {0xE0000000, "(RWX)", 0x07},
    {0xE0010000, "(RWXD)", 0x0F},
}};

// Allowed masks with a name as seen by a directory; the code is set to the value, not ORed.
constexpr std::array<NamedMask, 8> kDirAllowed{{
    {0x001200A9, "List(RX)", 0x050000},
    {0xA0000000, "List(RX)", 0x050000},
    {0x001201B6, "Add(WX)", 0x060000},
    {0x001201BF, "Add+Read(RWX)", 0x070000},
    {0x001301BF, "Change(RWXD)", 0x0F0000},
    {0xE0010000, "Change(RWXD)", 0x0F0000},
    {0x001F01FF, "Full Control(All)", 0x400000},
    {0x10000000, "Full Control(All)", 0x400000},
}};

bool HasAll(DWORD mask, DWORD bits) { return (mask & bits) == bits; }

// The four R W X D bits of a part (already shifted down) as FILE_* or GENERIC_* rights.
DWORD LetterMask(DWORD rwxd, bool generic) {
    DWORD mask = 0;
    if (rwxd & kPermRead) mask |= generic ? kGenericRead : kFileGenericRead;
    if (rwxd & kPermWrite) mask |= generic ? kGenericWrite : kFileGenericWrite;
    if (rwxd & kPermExecute) mask |= generic ? kGenericExecute : kFileGenericExecute;
    if (rwxd & kPermDelete) mask |= kDelete;
    return mask;
}

// One code part to a mask. shift is 0 for the file part and 16 for the directory part; the
// value keeps its bits where they stand so that the P and O rule can recurse on the rest.
DWORD PartToMask(DWORD value, int shift, bool generic) {
    const DWORD rwxd = 0x0F << shift;
    const DWORD all = kPermAll << shift;
    const DWORD none = kPermNoAccess << shift;
    const DWORD p = kPermChangePerms << shift;
    const DWORD o = kPermTakeOwnership << shift;
    if (value == 0) return 0;
    if ((value & ~rwxd) == 0) return LetterMask(value >> shift, generic);
    if (value == all || value == none) return generic ? kGenericAll : kFileAllAccess;
    if ((value & (p | o)) == 0) return 0;
    DWORD mask = PartToMask(value & ~(p | o), shift, generic);
    if (value & p) mask |= kWriteDac;
    if (value & o) mask |= kWriteOwner;
    return mask;
}

}  // namespace

std::string RightsLetters(DWORD mask, bool dirPart, DWORD& code) {
    const int shift = dirPart ? kDirPartShift : 0;
    std::string text = "(";
    auto letter = [&](bool granted, char c, DWORD bit) {
        if (!granted) return;
        text += c;
        code |= bit << shift;
    };
    letter((mask & kGenericRead) || HasAll(mask, kFileGenericRead), 'R', kPermRead);
    letter((mask & kGenericWrite) || HasAll(mask, kFileGenericWrite), 'W', kPermWrite);
    letter((mask & kGenericExecute) || HasAll(mask, kFileGenericExecute), 'X', kPermExecute);
    letter(mask & kDelete, 'D', kPermDelete);
    letter(mask & kWriteDac, 'P', kPermChangePerms);
    letter(mask & kWriteOwner, 'O', kPermTakeOwnership);
    text += ')';
    return text;
}

std::string FilePartText(BYTE aceType, DWORD mask, DWORD& code) {
    if (aceType == kAceTypeAllowed) {
        for (const auto& named : kFileAllowed) {
            if (named.mask == mask) {
                code |= named.bits;
                return named.text;
            }
        }
        return RightsLetters(mask, false, code);
    }
    if (aceType == kAceTypeDenied) {
        if (mask == kGenericAll) {
            code |= kPermNoAccess;
            return "(None)";
        }
        if (mask == kFileAllAccess) {
            code |= kPermNoAccess;
            return "No Access(None)";
        }
    }
    return {};
}

std::string DirPartText(BYTE aceType, DWORD mask, DWORD& code) {
    if (aceType == kAceTypeAllowed) {
        for (const auto& named : kDirAllowed) {
            if (named.mask == mask) {
                code = named.bits;
                return named.text;
            }
        }
        return "Special Access" + RightsLetters(mask, true, code);
    }
    if (aceType == kAceTypeDenied && (mask == kGenericAll || mask == kFileAllAccess)) {
        code = kPermNoAccess << kDirPartShift;
        return "No Access(None)";
    }
    return {};
}

void ClassifyAce(BYTE aceType, BYTE aceFlags, DWORD mask, bool isDir, AceAccumulator& acc) {
    if (!isDir) {
        acc.fileText = FilePartText(aceType, mask, acc.fileCode);
        return;
    }
    switch (aceFlags) {
        case 0:
        case 2:
        case 10:
            acc.dirText = DirPartText(aceType, mask, acc.dirCode);
            break;
        case 3:
            acc.dirText = DirPartText(aceType, mask, acc.dirCode);
            acc.fileText = FilePartText(aceType, mask, acc.fileCode);
            break;
        case 9:
        case 11:
            acc.fileText = FilePartText(aceType, mask, acc.fileCode);
            break;
        default:
            // Object inherit without inherit-only, no-propagate alone and anything carrying the
            // inherited bit are not shapes this control writes; they name no part.
            break;
    }
}

std::string ComposeDetails(std::string& dirText, std::string& fileText) {
    if (dirText.empty()) return fileText;
    if (fileText.empty()) return dirText + " (Not Specified)";

    if (fileText == "Full Control(All)")
        fileText = "(All)";
    else if (fileText == "Read(RX)")
        fileText = "(RX)";
    else if (fileText == "Change(RWXD)")
        fileText = "(RWXD)";
    else if (fileText == "No Access(None)")
        fileText = "(None)";

    if (dirText == "Special Access()") {
        dirText = "No Access(None)";
    } else if (dirText == "List(RX)") {
        dirText = fileText == "(RX)" ? "Read(RX)" : "Special Access(RX)";
    } else if (dirText == "Add(WX)") {
        if (fileText != "(Not Specified)") dirText = "Special Access(WX)";
    } else if (dirText == "Add+Read(RWX)") {
        if (fileText != "(RX)") dirText = "Special Access(RWX)";
    } else if (dirText == "Change(RWXD)") {
        if (fileText != "(RWXD)") dirText = "Special Access(RWXD)";
    } else if (dirText == "Full Control(All)") {
        // No blank between the words: hosts compare this text as it stands.
        if (fileText != "(All)") dirText = "SpecialAccess(All)";
    }
    return dirText + " " + fileText;
}

DWORD FileCodeToMask(DWORD filePart) { return PartToMask(filePart, 0, false); }

DWORD FileCodeToGenericMask(DWORD filePart) { return PartToMask(filePart, 0, true); }

DWORD DirCodeToMask(DWORD dirPart) { return PartToMask(dirPart, kDirPartShift, false); }
