// The printer scheme of the control: four levels (0 No Access, 1 Print, 2 Manage Documents,
// 4 Full Control), each stored as up to two ACEs per account: a printer ACE (flags 0, 2 or 10)
// for the printer itself and a document ACE (flags 9) that print jobs inherit.
//
// Decoding is per account like the file codec: clear a `PrinterAccumulator`, feed the account's
// ACEs in list order to `ClassifyPrinterAce`, then `MergePrinterEntry`. `PrinterLevelAces` gives
// the ACEs of a level for the writer; a code that names no level gives nothing.
#pragma once

#include <optional>
#include <string>

#include "acl_entry.h"

constexpr DWORD kPrinterNoAccess = 0;
constexpr DWORD kPrinterPrint = 1;
constexpr DWORD kPrinterManageDocuments = 2;
constexpr DWORD kPrinterFullControl = 4;

constexpr DWORD kPrinterUseMask = 0x00020008;      // read control and use of the printer
constexpr DWORD kPrinterReadControl = 0x00020000;  // read control alone
constexpr DWORD kPrinterAllAccess = 0x000F000C;    // full printer access

constexpr BYTE kPrinterAceFlags = kAceFlagContainerInherit;                      // 2
constexpr BYTE kDocumentAceFlags = kAceFlagObjectInherit | kAceFlagInheritOnly;  // 9

struct PrinterAccumulator {
    BYTE type = 0;
    DWORD printerMask = 0;
    DWORD docMask = 0;
};

// Records one ACE: the type always; the mask (0xFFFFFFFF for a non-allow ACE) in its role.
void ClassifyPrinterAce(BYTE aceType, BYTE aceFlags, DWORD mask, PrinterAccumulator& acc);

// Names the level of the recorded state and adds or updates the entry of name.
void MergePrinterEntry(CAclEntryList& entries, const std::string& name, BYTE type,
                       DWORD printerMask, DWORD docMask);

// The ACEs a level is written as. docMask 0 means the level has no document ACE.
struct PrinterLevel {
    BYTE type;
    DWORD printerMask;
    DWORD docMask;
};
std::optional<PrinterLevel> PrinterLevelAces(DWORD code);
