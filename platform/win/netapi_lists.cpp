#include "netapi_lists.h"

#include <deque>
#include <mutex>

#include "machine/fold.h"
#include "machine/store.h"

namespace winplat::net {
namespace {

struct Kept {
    std::string database;  // tests switch machines within one process
    ListKind kind;
    machine::RealmId realm;
    std::string group;  // folded
    std::uint64_t generation;
    std::shared_ptr<const NameList> list;
};

// A few enumerations at a time are plenty: each program pages through one list, then the next.
constexpr std::size_t kKeptLists = 8;

std::mutex g_mutex;
std::deque<Kept> g_kept;

}  // namespace

std::shared_ptr<const NameList> EnumerationList(
    ListKind kind, machine::RealmId realm, std::string_view group, bool starting,
    const std::function<std::optional<NameList>()>& read) {
    const std::string database = machine::DatabasePath();
    const std::string folded = machine::FoldCase(group);
    // Taken before the read: a change while reading makes the copy stale, never falsely fresh.
    const std::uint64_t generation = machine::Generation(machine::Area::accounts);
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
            if (it->kind != kind || it->realm != realm || it->group != folded ||
                it->database != database)
                continue;
            if (!starting && it->generation == generation) return it->list;
            g_kept.erase(it);
            break;
        }
    }
    std::optional<NameList> names = read();
    if (!names) return nullptr;
    auto list = std::make_shared<const NameList>(std::move(*names));
    std::lock_guard lock(g_mutex);
    g_kept.push_front(Kept{database, kind, realm, folded, generation, list});
    if (g_kept.size() > kKeptLists) g_kept.pop_back();
    return list;
}

}  // namespace winplat::net
