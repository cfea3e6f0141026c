// Grouping of a decoded access list by account: `CAccountAceMap` holds one `CAccountAces` group
// per account name, in the order in which each name was first added, with the list positions of
// that account's ACEs in ascending order. Names are compared exactly (case counts).
//
// A map lives for one decode and owns its groups. `GetAceCount` and `GetAceAt` go through
// `FindOrAdd`, so asking for a name that is not there adds an empty group.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/types.h"

struct CAccountAces {
    std::string name;
    std::vector<DWORD> aceIndexes;
};

class CAccountAceMap {
  public:
    std::size_t FindOrAdd(const std::string& name);
    void Add(const std::string& name, DWORD aceIndex);
    std::size_t GetSize() const { return m_groups.size(); }
    std::string GetNameAt(std::size_t i) const { return m_groups[i].name; }
    std::size_t GetAceCount(const std::string& name);
    DWORD GetAceAt(const std::string& name, std::size_t k);

    // Direct access for callers that walk the groups in order without a lookup per ACE.
    const CAccountAces& GroupAt(std::size_t i) const { return m_groups[i]; }

  private:
    static constexpr std::size_t kScannedGroups = 8;
    std::vector<CAccountAces> m_groups;
    // name -> group, built once there are more than kScannedGroups groups; empty before.
    std::unordered_map<std::string, std::size_t> m_index;
};
