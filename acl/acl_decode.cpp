#include "acl_decode.h"

#include "account_ace_map.h"
#include "printer_codec.h"

namespace {

CAccountAceMap GroupByAccount(const std::vector<DecodedAce>& aces) {
    CAccountAceMap map;
    for (DWORD i = 0; i < aces.size(); ++i) {
        if (aces[i].named) map.Add(aces[i].name, i);
    }
    return map;
}

}  // namespace

void DecodePathAces(const std::vector<DecodedAce>& aces, bool isDir, CAclEntryList& entries) {
    const CAccountAceMap map = GroupByAccount(aces);
    for (std::size_t g = 0; g < map.GetSize(); ++g) {
        const CAccountAces& group = map.GroupAt(g);
        AceAccumulator acc;
        for (DWORD at : group.aceIndexes) {
            const DecodedAce& ace = aces[at];
            ClassifyAce(ace.type, ace.flags, ace.mask, isDir, acc);
        }
        MergeEntry(entries, group.name, acc.dirText, acc.fileText, acc.dirCode, acc.fileCode);
    }
}

void DecodePrinterAces(const std::vector<DecodedAce>& aces, CAclEntryList& entries) {
    const CAccountAceMap map = GroupByAccount(aces);
    for (std::size_t g = 0; g < map.GetSize(); ++g) {
        const CAccountAces& group = map.GroupAt(g);
        PrinterAccumulator acc;
        for (DWORD at : group.aceIndexes) {
            const DecodedAce& ace = aces[at];
            ClassifyPrinterAce(ace.type, ace.flags, ace.mask, acc);
        }
        MergePrinterEntry(entries, group.name, acc.type, acc.printerMask, acc.docMask);
    }
}
