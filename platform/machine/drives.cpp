/*
 * Keeps the mapping of drive letters to folders as registry values under one key of the local
 * machine hive. Each value is named by an upper-case letter and a colon, and its text is the
 * folder. A missing key simply means that no drive is mapped.
 */
#include "machine/drives.h"

#include <stdexcept>

#include "db.h"
#include "machine/registry.h"
#include "machine/store.h"
#include "registry_store.h"

namespace machine {

namespace {

constexpr const char* kDosDevices = "SYSTEM\\DosDevices";

// Throws for anything but an ASCII letter, before the callers open a session or transaction.
char Letter(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') throw std::invalid_argument("drive letter must be A-Z");
    return letter;
}

std::string ValueName(char letter) { return std::string(1, Letter(letter)) + ":"; }

// Registry text may carry terminating zeros, which are not part of the folder.
std::string Text(const RegValue& v) {
    std::string text = v.data;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

std::map<char, std::string> Drives() {
    detail::Session s;
    std::map<char, std::string> drives;
    auto key = detail::RegFind(s.db(), detail::RegHive(s.db(), Hive::local_machine), kDosDevices);
    if (!key) return drives;
    for (const auto& v : Values(*key)) {
        // Other values under the key are skipped, not reported as errors.
        if (v.name.size() != 2 || v.name[1] != ':' || (v.type != 1 && v.type != 2)) continue;
        char c = v.name[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') continue;
        drives[c] = Text(v);
    }
    return drives;
}

std::optional<std::string> DriveFolder(char letter) {
    std::string name = ValueName(letter);
    detail::Session s;
    auto key = detail::RegFind(s.db(), detail::RegHive(s.db(), Hive::local_machine), kDosDevices);
    if (!key) return std::nullopt;
    auto v = GetValue(*key, name);
    if (!v || (v->type != 1 && v->type != 2)) return std::nullopt;
    return Text(*v);
}

void MapDrive(char letter, std::string_view folder) {
    std::string name = ValueName(letter);
    SetString(Hive::local_machine, kDosDevices, name, folder);
}

bool UnmapDrive(char letter) {
    std::string name = ValueName(letter);
    // One transaction covers the lookup and the delete; it is committed even when nothing was
    // removed.
    Transaction tx;
    detail::Session s;
    auto key = detail::RegFind(s.db(), detail::RegHive(s.db(), Hive::local_machine), kDosDevices);
    bool removed = key && DeleteValue(*key, name);
    tx.commit();
    return removed;
}

}  // namespace machine
