#include "drive_table.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "machine/store.h"
#include "win/registry.h"

namespace winplat::drives {
namespace {

// Strips the terminating NULs a REG_SZ carries and a trailing "/" (the root "/" stays).
std::string FolderFromData(const BYTE* data, DWORD size) {
    std::string folder(reinterpret_cast<const char*>(data), size);
    while (!folder.empty() && folder.back() == '\0') folder.pop_back();
    const auto nul = folder.find('\0');
    if (nul != std::string::npos) folder.resize(nul);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::shared_ptr<Table> Load() {
    auto table = std::make_shared<Table>();
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\DosDevices", 0, KEY_READ, &key);
    if (status == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return table;  // no drives at all
    if (status != static_cast<LONG>(ERROR_SUCCESS)) {
        table->error = static_cast<DWORD>(status);
        return table;
    }
    std::vector<char> name(256);
    std::vector<BYTE> data(1024);
    for (DWORD index = 0;;) {
        DWORD name_len = static_cast<DWORD>(name.size());
        DWORD data_len = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status = RegEnumValueA(key, index, name.data(), &name_len, nullptr, &type, data.data(),
                               &data_len);
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
        if (status == static_cast<LONG>(ERROR_MORE_DATA)) {
            name.resize(name.size() * 4);
            data.resize(std::max<std::size_t>(data.size() * 4, data_len));
            if (name.size() > (1u << 20)) {
                table->error = ERROR_MORE_DATA;
                break;
            }
            continue;  // the same index again with bigger buffers
        }
        if (status != static_cast<LONG>(ERROR_SUCCESS)) {
            table->error = static_cast<DWORD>(status);
            break;
        }
        ++index;
        const std::string_view value_name(name.data(), name_len);
        if (value_name.size() != 2 || value_name[1] != ':' || LetterIndex(value_name[0]) < 0)
            continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        std::string folder = FolderFromData(data.data(), data_len);
        if (folder.empty() || folder[0] != '/') continue;  // only absolute folders map a drive
        table->folders[static_cast<std::size_t>(LetterIndex(value_name[0]))] = std::move(folder);
    }
    RegCloseKey(key);
    if (table->error != ERROR_SUCCESS) table->folders = {};
    return table;
}

struct Cache {
    std::mutex mutex;
    std::shared_ptr<const Table> table;
    std::uint64_t generation = 0;
};

Cache& TheCache() {
    static Cache* cache = new Cache;  // lives to the end of the process, past static destructors
    return *cache;
}

}  // namespace

std::shared_ptr<const Table> Current() {
    // The generation also moves when the process opens another machine database (Reset, fork),
    // so it alone tells whether the table is current.
    std::uint64_t generation = 0;
    try {
        generation = machine::Generation(machine::Area::registry);
    } catch (const std::exception&) {
        auto broken = std::make_shared<Table>();
        broken->error = ERROR_BADDB;
        return broken;
    }
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.table || cache.generation != generation) {
        // The counter is read before the table, so a change landing in between makes the next
        // call read the table again rather than keep a stale one.
        std::shared_ptr<Table> fresh;
        try {
            fresh = Load();
        } catch (const std::exception&) {
            fresh = std::make_shared<Table>();
            fresh->error = ERROR_BADDB;
        }
        // A table that could not be read is not kept: the next call tries again.
        if (fresh->error != ERROR_SUCCESS) return fresh;
        cache.table = fresh;
        cache.generation = generation;
    }
    return cache.table;
}

}  // namespace winplat::drives
