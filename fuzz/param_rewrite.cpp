// The parameters rewrite of the snapshot parameters dialog. The dialog and the header reader count
// a header's parameters alike; after the rewrite the header declares the old parameters and one
// new one per named account, in order, and nothing more, and every line but the header and the
// named accounts' lines is as it was. A name the format cannot carry is refused with the snapshot
// untouched, and no temporary file is left behind either way.
//
// Input: the snapshot, a NUL, then the parameter names for the listed accounts, one per line.
#include "engine/snapshot.h"
#include "fuzz_machine.h"
#include "rtl/sysutils.h"
#include "string_lines.h"
#include "warden/snap_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    const std::string input = fuzz::Text(data, size);
    const std::size_t nul = input.find('\0');
    const std::string snapshot = input.substr(0, nul);
    std::vector<std::string> names;
    if (nul != std::string::npos) {
        const std::string rest = input.substr(nul + 1);
        for (std::size_t at = 0; at <= rest.size();) {
            const std::size_t nl = rest.find('\n', at);
            names.push_back(rest.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    }
    fuzz::EmptyFolder(m.T());
    fuzz::WriteBytes(m.T() + "/p.snp", snapshot);
    const std::vector<std::string> lines = fuzz::LinesOf(snapshot);

    TSnapParamList list;
    const int existing = list.ListAccounts("T:\\p.snp");
    TSnapParamList header;
    TStringList old_names;
    header.ListParameters("T:\\p.snp", old_names);
    // For a file that reads as a snapshot, the dialog's two counts and the reader's agree.
    std::int32_t entries = 0, count = -1;
    bool readable = false;
    try {
        readable = GetSnapshotInfo("T:\\p.snp", entries, count);
    } catch (const EConvertError&) {
    }
    if (readable) {
        FUZZ_CHECK(count == existing && old_names.Count() == existing,
                   "the parameters are counted apart: " + std::to_string(existing) + ", " +
                       std::to_string(old_names.Count()) + " and " + std::to_string(count));
    }

    std::vector<std::string> accounts, values;
    for (int i = 0; i < list.Count() && i < static_cast<int>(names.size()); ++i) {
        std::string error;
        list.SetValue(i, names[static_cast<std::size_t>(i)], true, error);
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.Checked(i)) continue;
        accounts.push_back(list.Item(i));
        values.push_back(list.Value(i));
    }
    try {
        list.WriteParameters("T:\\p.snp", existing);
    } catch (const Exception&) {
        FUZZ_CHECK(fuzz::ReadBytes(m.T() + "/p.snp") == snapshot,
                   "a refused rewrite changed the file");
        FUZZ_CHECK(fuzz::Objects(m.T()).size() == 2, "a refused rewrite left a file behind");
        return 0;
    }
    FUZZ_CHECK(fuzz::Objects(m.T()).size() == 2, "the rewrite left a file behind");

    TSnapParamList reread;
    TStringList new_names;
    reread.ListParameters("T:\\p.snp", new_names);
    std::vector<std::string> expected = fuzz::Strings(old_names);
    expected.insert(expected.end(), values.begin(), values.end());
    FUZZ_CHECK(fuzz::Strings(new_names) == expected,
               "the header's parameters are not the old and new ones");
    if (readable) {
        std::int32_t after = -1;
        FUZZ_CHECK(GetSnapshotInfo("T:\\p.snp", entries, after) &&
                       after == static_cast<std::int32_t>(expected.size()),
                   "the header declares " + std::to_string(after) + " parameters, not " +
                       std::to_string(expected.size()));
    }

    const std::vector<std::string> out = fuzz::LinesOf(fuzz::ReadBytes(m.T() + "/p.snp"));
    FUZZ_CHECK(out.size() == lines.size(), "the rewrite changed the line count");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (out[i] == lines[i]) continue;
        bool named = false;
        for (std::size_t k = 0; k < accounts.size(); ++k) {
            // The fields as the rewrite takes them apart: a line without "|" has an empty account.
            const std::size_t bar = lines[i].find('|');
            const std::string tail = bar == std::string::npos ? "" : lines[i].substr(bar + 1);
            const std::string account = tail.substr(0, tail.find('|'));
            if (!lines[i].empty() && lines[i][0] == 'A' && AnsiSameText(account, accounts[k])) {
                // The rights fields stay as they were (a line that had none gets an empty one).
                const std::string placeholder =
                    "$" + std::to_string(existing + static_cast<int>(k));
                const std::string rights = tail.substr(account.size());
                FUZZ_CHECK(out[i] == "A|" + placeholder + rights ||
                               (rights.empty() && out[i] == "A|" + placeholder + "|"),
                           "the line of " + accounts[k] + " became " + out[i]);
                named = true;
            }
        }
        FUZZ_CHECK(named, "line " + std::to_string(i + 1) + " changed: " + out[i]);
    }
    return 0;
}
