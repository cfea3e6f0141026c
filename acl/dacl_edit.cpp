/*
 * Turns rights codes into ACE records and edits an in-memory list with them. The three setters
 * follow one path: work out type and masks, build the new records, remove the account's old ones,
 * then place denies in front and allows at the end. No state is kept between calls; the list
 * passed in carries the whole result.
 */
#include "dacl_edit.h"

#include <algorithm>

#include "printer_codec.h"

namespace {

// Places the ACEs of one write: denies at the front in the given order, allows at the end.
void PlaceAces(AceList& aces, std::vector<AceRecord> added) {
    // Counts the denies placed so far: D1 and D2 put into [X, Y] give [D1, D2, X, Y], whereas
    // inserting both at index 0 would reverse them.
    std::size_t denyAt = 0;
    for (auto& ace : added) {
        if (ace.type == kAceTypeDenied) {
            aces.insert(aces.begin() + static_cast<std::ptrdiff_t>(denyAt++), std::move(ace));
        } else {
            aces.push_back(std::move(ace));
        }
    }
}

}  // namespace

AceList DaclEveryoneFullControl(DaclObject kind, const std::vector<BYTE>& everyoneSid) {
    switch (kind) {
        case DaclObject::File:
            return {MakeAceRecord(kAceTypeAllowed, 0, kFileAllAccess, everyoneSid)};
        case DaclObject::Directory:
            return {MakeAceRecord(kAceTypeAllowed, kAceFlagObjectInherit | kAceFlagContainerInherit,
                                  kFileAllAccess, everyoneSid)};
        case DaclObject::Printer:
            return {
                MakeAceRecord(kAceTypeAllowed, kDocumentAceFlags, kGenericAll, everyoneSid),
                MakeAceRecord(kAceTypeAllowed, kPrinterAceFlags, kPrinterAllAccess, everyoneSid)};
    }
    // Reached only by a value outside the three enumerators. Stored as a DACL, an empty list
    // grants nobody access.
    return {};
}

std::size_t DaclRemoveAccount(AceList& aces, const std::vector<BYTE>& sid) {
    return std::erase_if(aces, [&](const AceRecord& ace) { return ace.sid == sid; });
}

void DaclSetDirectoryRights(AceList& aces, const std::vector<BYTE>& sid, TRightsCode rights) {
    const DWORD filePart = rights & 0xFFFF;
    const DWORD dirPart = rights & 0xFFFF0000;
    // Tests the one bit, so a file part of 0x81 is a deny here, while DaclSetFileRights compares
    // the whole part and takes 0x81 as an allow.
    const bool fileDeny = filePart & kPermNoAccess;
    const bool dirDeny = dirPart & (kPermNoAccess << kDirPartShift);

    std::vector<AceRecord> added;
    // A deny swaps the code for kPermAll, so it covers full rights and not just the bits that came
    // with it.
    const DWORD fileMask = FileCodeToGenericMask(fileDeny ? kPermAll : filePart);
    if (fileMask != 0) {
        added.push_back(MakeAceRecord(fileDeny ? kAceTypeDenied : kAceTypeAllowed,
                                      kAceFlagObjectInherit | kAceFlagInheritOnly, fileMask, sid));
    }
    const DWORD dirMask = DirCodeToMask(dirDeny ? kPermAll << kDirPartShift : dirPart);
    added.push_back(MakeAceRecord(dirDeny ? kAceTypeDenied : kAceTypeAllowed,
                                  kAceFlagContainerInherit, dirMask, sid));

    // Removal matches on the SID alone, so it has to come before placing; afterwards it would
    // erase the new ACEs too.
    DaclRemoveAccount(aces, sid);
    PlaceAces(aces, std::move(added));
}

FileAce DaclSetFileRights(AceList& aces, const std::vector<BYTE>& sid, TRightsCode rights) {
    // The upper half, the directory part, is ignored for a file.
    const DWORD filePart = rights & 0xFFFF;
    const FileAce ace = filePart == kPermNoAccess
                            ? FileAce{kAceTypeDenied, FileCodeToMask(kPermAll)}
                            : FileAce{kAceTypeAllowed, FileCodeToMask(filePart)};
    DaclRemoveAccount(aces, sid);
    PlaceAces(aces, {MakeAceRecord(ace.type, 0, ace.mask, sid)});
    return ace;
}

bool DaclSetPrinterRights(AceList& aces, const std::vector<BYTE>& sid, DWORD code) {
    const auto level = PrinterLevelAces(code);
    // An unknown code leaves before the list is touched.
    if (!level) return false;
    std::vector<AceRecord> added;
    // A deny pair stands at the top with the printer ACE first; an allow pair at the end with
    // the document ACE first.
    const bool deny = level->type == kAceTypeDenied;
    AceRecord printer = MakeAceRecord(level->type, kPrinterAceFlags, level->printerMask, sid);
    // A level whose document mask is 0 gets the printer ACE alone.
    if (level->docMask != 0) {
        AceRecord document = MakeAceRecord(level->type, kDocumentAceFlags, level->docMask, sid);
        if (deny) {
            added.push_back(std::move(printer));
            added.push_back(std::move(document));
        } else {
            added.push_back(std::move(document));
            added.push_back(std::move(printer));
        }
    } else {
        added.push_back(std::move(printer));
    }
    DaclRemoveAccount(aces, sid);
    PlaceAces(aces, std::move(added));
    return true;
}
