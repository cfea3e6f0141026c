#include "account_ace_map.h"

std::size_t CAccountAceMap::FindOrAdd(const std::string& name) {
    // Most lists name a handful of accounts: those are found by looking at each, and the index is
    // built only once there are more, so that a long list stays linear.
    if (m_index.empty()) {
        for (std::size_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].name == name) return i;
        if (m_groups.size() < kScannedGroups) {
            m_groups.push_back(CAccountAces{name, {}});
            return m_groups.size() - 1;
        }
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < m_groups.size(); ++i) index.emplace(m_groups[i].name, i);
        m_index.swap(index);
    }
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
