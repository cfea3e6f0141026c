// The control's entry list: one `CAclEntry` per account of the loaded object (account name,
// Details text, rights code), in the order in which the accounts first appear in its access list.
//
// Names are compared exactly, byte for byte with case, and occur once: `Upsert` replaces the
// entry of an existing name in place and appends any other. The list owns its entries by value;
// hosts get copies. `MergeEntry` composes an account's entry from the decode accumulators.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "rights_codec.h"

struct CAclEntry {
    std::string details;
    DWORD rights = 0;
    std::string name;
};

class CAclEntryList {
  public:
    std::size_t GetSize() const { return m_entries.size(); }
    const CAclEntry& GetAt(std::size_t i) const { return m_entries[i]; }
    void RemoveAll();

    // Replaces details and rights of the entry named name, else appends a new entry.
    // Returns the entry's index.
    std::size_t Upsert(const std::string& name, std::string details, DWORD rights);

  private:
    static constexpr std::size_t kScannedEntries = 8;
    std::vector<CAclEntry> m_entries;
    // name -> index, so a decode of many accounts stays linear; built once there are more than
    // kScannedEntries entries, empty before.
    std::unordered_map<std::string, std::size_t> m_index;
};

// Composes the Details text from the two part texts (rewriting them in place as the join
// requires) and the rights code dirCode | fileCode, then adds or updates the entry of name.
void MergeEntry(CAclEntryList& entries, const std::string& name, std::string& dirText,
                std::string& fileText, DWORD dirCode, DWORD fileCode);
