// The apply pass's account lines ("A|account|file rights[|directory rights]"), applied to one
// object through the control. Read independently of the pass: a line that is not sound (see
// Judge) leaves the object's descriptor byte for byte as it was. With every line sound
// and the item applied, add mode leaves an entry for every account, delete mode none of the
// names, replace mode exactly the lines' accounts, and add and delete keep the entries of every
// other account byte for byte and in their order. A permission string read, written and read
// again gives the same code.
//
// Input: byte 0 picks the object's kind (bit 0) and the mode; the rest are the account lines
// without their "A|", one per line. The parameters $0 and $1 stand for VM\bob and VM\carol.
#include <set>

#include "engine/perms_convert.h"
#include "engine/snap_thread.h"
#include "fuzz_machine.h"
#include "rtl/sysutils.h"
#include "win/kernel.h"

namespace {

class Failures final : public TSnapReporter {
  public:
    bool Console() const override { return true; }
    void ShowCreateStart() override {}
    void ShowProcessStart(std::uint8_t, std::int32_t) override {}
    void UpdateProgress(const std::string&, std::int32_t, std::int32_t) override {}
    void ShowFailedItem(const std::string&) override { ++failed; }
    void ShowInvalidFormat() override { ++failed; }
    void ShowSummary(const std::string&, const std::string&) override {}
    int failed = 0;
};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = line.find('|', at);
        out.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) return out;
        at = bar + 1;
    }
}

bool IsPlaceholder(const std::string& s) {
    return s.size() >= 2 && s[0] == '$' &&
           s.find_first_not_of("0123456789", 1) == std::string::npos;
}

struct Line {
    std::string account;
    fuzz::Bytes sid;
};

struct Verdict {
    bool sound = false;
    std::optional<Line> account;  // the account, when it resolves
};

// Whether a line is sound: its fields are there and its account is text (not empty, no NUL,
// well-formed UTF-8); outside delete mode, which reads the account alone, its permission strings
// also have eight characters, a placeholder has a value and the account exists.
Verdict Judge(const std::string& text, bool is_dir, std::uint8_t mode) {
    Verdict v;
    const std::vector<std::string> f = Fields(text);
    if (f.size() < (is_dir ? 3u : 2u)) return v;
    std::string account = f[0];
    const bool given = account == "$0" || account == "$1";
    if (account == "$0") account = "VM\\bob";
    if (account == "$1") account = "VM\\carol";
    std::u16string wide;
    if (account.empty() || account.find('\0') != std::string::npos ||
        !winplat::StrictUtf8ToUtf16(account, wide))
        return v;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    if (LookupAccountNameA(nullptr, account.c_str(), sid, &sid_size, domain, &domain_size, &use) &&
        use != SidTypeDomain && use != SidTypeDeletedAccount && use != SidTypeInvalid &&
        use != SidTypeUnknown)
        v.account = Line{account, fuzz::Bytes(sid, sid + GetLengthSid(sid))};
    if (mode == 3) {
        v.sound = true;
        return v;
    }
    v.sound = (given || !IsPlaceholder(account)) && f[1].size() == 8 &&
              (!is_dir || f[2].size() == 8) && v.account.has_value();
    return v;
}

void CheckPermissionString(const std::string& s) {
    if (s.size() < PermStringLength) return;
    const TPermCode code = LettersToCode(s);
    std::string letters;
    CodeToLetters(code, letters);
    FUZZ_CHECK(letters.size() == PermStringLength && LettersToCode(letters) == code,
               "\"" + s + "\" reads as another code once written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzMachine& m = fuzz::Machine();
    m.RegisterControl();
    if (size < 1) return 0;
    const bool is_dir = (data[0] & 1) != 0;
    const auto mode = static_cast<std::uint8_t>(1 + (data[0] >> 1) % 3);
    const std::vector<std::string> lines = fuzz::LinesOf(fuzz::Text(data + 1, size - 1));

    fuzz::EmptyFolder(m.T());
    const std::string object = m.T() + "/o";
    const auto everyone = *fuzz::SidOf("Everyone"), bob = *fuzz::SidOf("VM\\bob"),
               staff = *fuzz::SidOf("VM\\staff");
    const std::uint8_t inherit = is_dir ? 3 : 0;
    const fuzz::Bytes before = fuzz::DaclDescriptor({{0, inherit, 0x1F01FF, everyone},
                                                     {1, inherit, 0x10000, staff},
                                                     {0, inherit, 0x120089, bob}});
    if (is_dir) {
        ::mkdir(object.c_str(), 0755);
    } else {
        fuzz::WriteBytes(object, "x");
    }
    fuzz::Store(object, before);

    std::string snapshot =
        "I|1|$0=Owner|$1=Reader\r\n" + std::string(is_dir ? "D|\\o" : "F|\\o") + "\r\n";
    bool sound = true;
    std::vector<Line> accounts;
    for (const std::string& line : lines) {
        snapshot += "A|" + line + "\r\n";
        const Verdict v = Judge(line, is_dir, mode);
        sound = sound && v.sound;
        if (v.account) accounts.push_back(*v.account);
        const std::vector<std::string> f = Fields(line);
        for (std::size_t i = 1; i < f.size() && i < 3; ++i) CheckPermissionString(f[i]);
    }
    snapshot += "E|\r\n";
    fuzz::WriteBytes(m.T() + "/snap.snp", snapshot);

    TStringList params;
    params.Add("$0=VM\\bob");
    params.Add("$1=VM\\carol");
    TAccessList acl;
    Failures report;
    StartSnapshotApply("T:\\snap.snp", "T:", mode, acl, &params, false, &report);

    const auto stored = fuzz::StoredBytes(object);
    if (!sound) {
        FUZZ_CHECK(stored == before, "an item with a line that is not sound was changed");
        return 0;
    }
    if (report.failed > 0) return 0;
    const auto now = fuzz::TakeApart(*stored);
    FUZZ_CHECK(now && now->dacl, "the control wrote no list");
    const auto aces = fuzz::Aces(*now->dacl);
    FUZZ_CHECK(aces.has_value(), "the control wrote an unsound list");
    std::set<fuzz::Bytes> on_object, in_lines;
    for (const fuzz::Bytes& ace : *aces) {
        if (const auto sid = fuzz::AceSid(ace)) on_object.insert(*sid);
    }
    for (const Line& l : accounts) in_lines.insert(l.sid);
    if (mode == 1) {
        FUZZ_CHECK(on_object == in_lines, "replace left other accounts than the lines'");
        return 0;
    }
    if (mode == 2) {
        for (const Line& l : accounts)
            FUZZ_CHECK(on_object.count(l.sid) > 0, "add left no entry for " + l.account);
    } else {
        TAccessList check;
        check.SetPathName(u"T:\\o", is_dir);
        for (int i = 0; i < check.Count(); ++i) {
            const std::string name =
                UpperCase(winplat::Utf16ToUtf8(check.GetNames(static_cast<std::int16_t>(i))));
            for (const Line& l : accounts)
                FUZZ_CHECK(name != UpperCase(l.account), "delete left " + l.account);
        }
    }
    std::vector<fuzz::Bytes> kept, was;
    for (const fuzz::Bytes& ace : *aces) {
        const auto sid = fuzz::AceSid(ace);
        if (!sid || !in_lines.count(*sid)) kept.push_back(ace);
    }
    const fuzz::Parts given = *fuzz::TakeApart(before);
    const std::vector<fuzz::Bytes> given_aces = *fuzz::Aces(*given.dacl);
    for (const fuzz::Bytes& ace : given_aces) {
        if (!in_lines.count(*fuzz::AceSid(ace))) was.push_back(ace);
    }
    FUZZ_CHECK(kept == was, "the entries of accounts the lines do not name changed");
    return 0;
}
