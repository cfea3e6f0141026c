#include "account_ace_map.h"

std::size_t CAccountAceMap::FindOrAdd(const std::string& name) {
    auto found = m_index.find(name);
    if (found != m_index.end()) return found->second;
    const std::size_t at = m_groups.size();
    auto slot = m_index.emplace(name, at).first;
    try {
        m_groups.push_back(CAccountAces{name, {}});
    } catch (...) {
        m_index.erase(slot);
        throw;
    }
    return at;
}

void CAccountAceMap::Add(const std::string& name, DWORD aceIndex) {
    m_groups[FindOrAdd(name)].aceIndexes.push_back(aceIndex);
}

std::size_t CAccountAceMap::GetAceCount(const std::string& name) {
    return m_groups[FindOrAdd(name)].aceIndexes.size();
}

DWORD CAccountAceMap::GetAceAt(const std::string& name, std::size_t k) {
    return m_groups[FindOrAdd(name)].aceIndexes.at(k);
}
