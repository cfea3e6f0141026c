/*
 * Translates between pairs of ACE masks and printer levels, in both directions. Decoding keeps one
 * printer mask and one document mask, a later ACE of the same role replacing the earlier, then
 * compares the pair for exact equality. Encoding returns the same pairs, so a level's masks decode
 * back to its own code.
 */
#include "printer_codec.h"

void ClassifyPrinterAce(BYTE aceType, BYTE aceFlags, DWORD mask, PrinterAccumulator& acc) {
    // Set before the flags are looked at, so an ACE that fills neither mask still decides the
    // type.
    acc.type = aceType;
    const DWORD value = aceType == kAceTypeAllowed ? mask : 0xFFFFFFFF;
    if (aceFlags == 0 || aceFlags == 2 || aceFlags == 10)
        acc.printerMask = value;
    else if (aceFlags == kDocumentAceFlags)
        acc.docMask = value;
}

void MergePrinterEntry(CAclEntryList& entries, const std::string& name, BYTE type,
                       DWORD printerMask, DWORD docMask) {
    const char* text = "No Access";
    DWORD code = kPrinterNoAccess;
    if (type == kAceTypeAllowed) {
        // With printer mask 0x00020008, document mask 0 gives Print; document mask kGenericAll
        // matches no branch and keeps the No Access defaults.
        if (docMask == 0 && printerMask == kPrinterUseMask) {
            text = "Print";
            code = kPrinterPrint;
        } else if (docMask == kGenericAll && printerMask == kPrinterReadControl) {
            text = "Manage Documents";
            code = kPrinterManageDocuments;
        } else if (docMask == kGenericAll && printerMask == kPrinterAllAccess) {
            text = "Full Control";
            code = kPrinterFullControl;
        }
    }
    entries.Upsert(name, text, code);
}

std::optional<PrinterLevel> PrinterLevelAces(DWORD code) {
    switch (code) {
        case kPrinterNoAccess:
            return PrinterLevel{kAceTypeDenied, kPrinterAllAccess, kGenericAll};
        case kPrinterPrint:
            return PrinterLevel{kAceTypeAllowed, kPrinterUseMask, 0};
        case kPrinterManageDocuments:
            return PrinterLevel{kAceTypeAllowed, kPrinterReadControl, kGenericAll};
        case kPrinterFullControl:
            return PrinterLevel{kAceTypeAllowed, kPrinterAllAccess, kGenericAll};
        default:
            return std::nullopt;
    }
}
