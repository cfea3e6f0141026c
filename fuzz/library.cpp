// Snapshot libraries. A library that reads as valid can be written again from what was read
// (every edit of the library window rewrites the whole file), reads back as the same description
// and entries, and the rewrite is a fixed point: written once more it keeps its bytes. A library
// that does not read as valid is left as it was. Entry names are told apart as the file system
// tells file names apart: no two entries of a valid library name the same file.
#include <algorithm>

#include "engine/snapshot.h"
#include "fuzz_machine.h"
#include "machine/fold.h"
#include "string_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    const std::string bytes = fuzz::Text(data, size);
    fuzz::WriteBytes(m.T() + "/lib.slb", bytes);

    std::string description;
    TStringList list;
    bool valid = false;
    try {
        valid = ReadLibraryFile("T:\\lib.slb", description, list);
    } catch (const EConvertError&) {
        return 0;  // a count that is no number
    }
    FUZZ_CHECK(fuzz::ReadBytes(m.T() + "/lib.slb") == bytes, "reading changed the library");
    if (!valid) return 0;
    for (int i = 0; i < list.Count(); ++i) {
        for (int k = i + 1; k < list.Count(); ++k)
            FUZZ_CHECK(!machine::EqualNoCase(list.Names(i), list.Names(k)),
                       "two entries name one file: " + list.Names(i) + " and " + list.Names(k));
    }
    // The entries by the list's rule (a name given again takes the new comment where it stands,
    // an empty comment removes it), names compared as file names.
    std::vector<std::pair<std::string, std::string>> model;
    const std::vector<std::string> lines = fuzz::LinesOf(bytes);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string rest = lines[i].substr(2);
        const std::size_t bar = rest.find('|');
        const std::string name = rest.substr(0, bar);
        const std::string comment = bar == std::string::npos ? "" : rest.substr(bar + 1);
        auto it = std::find_if(model.begin(), model.end(), [&](const auto& entry) {
            return machine::EqualNoCase(entry.first, name);
        });
        if (it != model.end() && comment.empty()) {
            model.erase(it);
        } else if (it != model.end()) {
            *it = {name, comment};
        } else if (!comment.empty()) {
            model.emplace_back(name, comment);
        }
    }
    FUZZ_CHECK(static_cast<std::size_t>(list.Count()) == model.size(),
               "entries merged or split unlike file names");
    for (int i = 0; i < list.Count(); ++i) {
        const auto& [name, comment] = model[static_cast<std::size_t>(i)];
        FUZZ_CHECK(list.Names(i) == name && list.ValueFromIndex(i) == comment,
                   "entry " + std::to_string(i) + " is " + list.Strings(i) + ", not " + name + "=" +
                       comment);
    }

    try {
        WriteLibraryFile("T:\\lib.slb", description, list);
    } catch (const ESnapshotFormatError& e) {
        fuzz::Fail(std::string("a valid library cannot be written again: ") + e.what());
    }
    const std::string rewritten = fuzz::ReadBytes(m.T() + "/lib.slb");
    std::string description2;
    TStringList list2;
    FUZZ_CHECK(ReadLibraryFile("T:\\lib.slb", description2, list2),
               "the rewritten library is not valid");
    FUZZ_CHECK(description2 == description, "the description changed");
    FUZZ_CHECK(fuzz::Strings(list2) == fuzz::Strings(list), "the entries changed");
    WriteLibraryFile("T:\\lib.slb", description2, list2);
    FUZZ_CHECK(fuzz::ReadBytes(m.T() + "/lib.slb") == rewritten, "a second rewrite differs");
    return 0;
}
