// Decoding a read access list into the control's entries. The caller fetches the ACEs and names
// their SIDs (acl_io.h does it over the platform); the functions here group them by account in
// order of first appearance and compose one entry per account, so the logic is tested on plain
// values.
//
// An ACE with `named` false (a SID without a name) belongs to no entry and gives its rights to no
// one. Both decodes append to `entries`, which the caller has emptied; an exception (memory)
// leaves the entries merged before it in the list.
#pragma once

#include <string>
#include <vector>

#include "acl_entry.h"

struct DecodedAce {
    BYTE type = 0;
    BYTE flags = 0;
    DWORD mask = 0;
    bool named = false;
    std::string name;
};

void DecodePathAces(const std::vector<DecodedAce>& aces, bool isDir, CAclEntryList& entries);
void DecodePrinterAces(const std::vector<DecodedAce>& aces, CAclEntryList& entries);
