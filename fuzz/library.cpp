// Snapshot libraries. A library that reads as valid can be written again from what was read
// (every edit of the library window rewrites the whole file), reads back as the same description
// and entries, and the rewrite is a fixed point: written once more it keeps its bytes. A library
// that does not read as valid is left as it was.
#include "engine/snapshot.h"
#include "fuzz_machine.h"

namespace {

std::vector<std::string> Entries(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

}  // namespace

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
    FUZZ_CHECK(Entries(list2) == Entries(list), "the entries changed");
    WriteLibraryFile("T:\\lib.slb", description2, list2);
    FUZZ_CHECK(fuzz::ReadBytes(m.T() + "/lib.slb") == rewritten, "a second rewrite differs");
    return 0;
}
