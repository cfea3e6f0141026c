#include "acl_entry.h"

void CAclEntryList::RemoveAll() {
    m_entries.clear();
    m_index.clear();
}

std::size_t CAclEntryList::Upsert(const std::string& name, std::string details, DWORD rights) {
    // A handful of entries is searched by looking at each; the index is built only once there are
    // more, so that a decode of many accounts stays linear.
    if (m_index.empty()) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].name != name) continue;
            m_entries[i].details = std::move(details);
            m_entries[i].rights = rights;
            return i;
        }
        if (m_entries.size() < kScannedEntries) {
            m_entries.push_back(CAclEntry{std::move(details), rights, name});
            return m_entries.size() - 1;
        }
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < m_entries.size(); ++i) index.emplace(m_entries[i].name, i);
        m_index.swap(index);
    }
    auto found = m_index.find(name);
    if (found != m_index.end()) {
        CAclEntry& entry = m_entries[found->second];
        entry.details = std::move(details);
        entry.rights = rights;
        return found->second;
    }
    const std::size_t at = m_entries.size();
    auto slot = m_index.emplace(name, at).first;
    try {
        m_entries.push_back(CAclEntry{std::move(details), rights, name});
    } catch (...) {
        m_index.erase(slot);  // keep the index in step with the list when memory runs out
        throw;
    }
    return at;
}

void MergeEntry(CAclEntryList& entries, const std::string& name, std::string& dirText,
                std::string& fileText, DWORD dirCode, DWORD fileCode) {
    std::string details = ComposeDetails(dirText, fileText);
    entries.Upsert(name, std::move(details), dirCode | fileCode);
}
