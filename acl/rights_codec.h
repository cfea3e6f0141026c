// The rights codec of the access-list control: between NT access masks on allow and deny entries
// and the control's rights code (`TRightsCode`: high half the directory part, low half the file
// part) with its Details text ("Read(RX)", "Special Access(RW)", ...).
//
// Decoding runs per account: the caller clears an `AceAccumulator`, feeds every ACE of the account
// to `ClassifyAce` in list order, then composes the entry with `MergeEntry` (acl_entry.h).
// Encoding turns one part of a rights code into the mask of a new ACE. Every function here is pure:
// no input is refused, an odd mask is spelt out in letters and an odd code maps to mask 0 (apart
// from the P and O bits). Only memory exhaustion can make them throw.
#pragma once

#include <string>

#include "win/types.h"

// ACE types and the inheritance flags the codec routes by.
constexpr BYTE kAceTypeAllowed = 0;
constexpr BYTE kAceTypeDenied = 1;
constexpr BYTE kAceFlagObjectInherit = 0x01;
constexpr BYTE kAceFlagContainerInherit = 0x02;
constexpr BYTE kAceFlagNoPropagate = 0x04;
constexpr BYTE kAceFlagInheritOnly = 0x08;

// Access-mask values the codec names.
constexpr DWORD kGenericRead = 0x80000000;
constexpr DWORD kGenericWrite = 0x40000000;
constexpr DWORD kGenericExecute = 0x20000000;
constexpr DWORD kGenericAll = 0x10000000;
constexpr DWORD kDelete = 0x00010000;
constexpr DWORD kWriteDac = 0x00040000;
constexpr DWORD kWriteOwner = 0x00080000;
constexpr DWORD kFileGenericRead = 0x00120089;
constexpr DWORD kFileGenericWrite = 0x00120116;
constexpr DWORD kFileGenericExecute = 0x001200A0;
constexpr DWORD kFileAllAccess = 0x001F01FF;

// Bits of one `TPermCode` (the file part); the directory part carries them 16 places higher.
constexpr DWORD kPermRead = 0x01;
constexpr DWORD kPermWrite = 0x02;
constexpr DWORD kPermExecute = 0x04;
constexpr DWORD kPermDelete = 0x08;
constexpr DWORD kPermChangePerms = 0x10;
constexpr DWORD kPermTakeOwnership = 0x20;
constexpr DWORD kPermAll = 0x40;
constexpr DWORD kPermNoAccess = 0x80;
constexpr int kDirPartShift = 16;

using TPermCode = WORD;
using TRightsCode = DWORD;

// Per-account working state of a decode: both texts empty and both codes 0 at the start of
// each account. The directory code only ever holds directory-part bits, the file code file bits.
struct AceAccumulator {
    std::string dirText;
    std::string fileText;
    DWORD dirCode = 0;
    DWORD fileCode = 0;
};

// "(" + the letters R W X D P O that the mask grants + ")"; ORs each letter's bit into code
// (the directory-part bit when dirPart is true).
std::string RightsLetters(DWORD mask, bool dirPart, DWORD& code);

// Text of one ACE as seen by a file (or by the files of a directory); ORs its file bits into code.
std::string FilePartText(BYTE aceType, DWORD mask, DWORD& code);

// Text of one ACE as seen by a directory itself; named masks set code, others OR their letters.
std::string DirPartText(BYTE aceType, DWORD mask, DWORD& code);

// Routes one ACE to the directory part, the file part, both or neither, by its flags (every ACE
// of a file is a file-part ACE). Texts are assigned: the last ACE that reaches a part decides it.
void ClassifyAce(BYTE aceType, BYTE aceFlags, DWORD mask, bool isDir, AceAccumulator& acc);

// The Details text of one account from its two part texts; rewrites both texts in place as the
// join requires.
std::string ComposeDetails(std::string& dirText, std::string& fileText);

// Masks for new ACEs. filePart is the low half of a rights code, dirPart the code with its low
// 16 bits cleared.
DWORD FileCodeToMask(DWORD filePart);
DWORD FileCodeToGenericMask(DWORD filePart);
DWORD DirCodeToMask(DWORD dirPart);
