/*
 * Holds the rules for choosing accounts and permissions as plain functions without shared state,
 * apart from any window. The account functions turn list lines and domain texts into names, decide
 * which kinds are shown, and keep the chosen list free of duplicates. The permission functions
 * share one layout: box i stands for bit i of the code, with box 6 for full control and box 7 for
 * no access.
 */
#include "warden/account_choice.h"

#include "rtl/sysutils.h"

bool IsWellKnownKind(int Kind) { return Kind == nkEveryone || Kind == nkWellKnown; }

bool KindShown(int Kind, bool Builtins, bool Groups, bool Users) {
    if (IsWellKnownKind(Kind)) return Builtins;
    if (Kind == nkGlobalGroup || Kind == nkLocalGroup) return Groups;
    if (Kind == nkUser) return Users;
    return false;
}

std::string DomainPart(const std::string& DomainText) {
    // Cutting after the last backslash turns \\SERVER into SERVER, while a text without one comes
    // back unchanged.
    const auto slash = DomainText.rfind('\\');
    return slash == std::string::npos ? DomainText : DomainText.substr(slash + 1);
}

// Without a tab, find gives npos and substr takes the whole line.
std::string LineName(const std::string& Line) { return Line.substr(0, Line.find('\t')); }

void PlaceLocalServer(std::vector<std::string>& Domains, const std::string& LocalComputerName,
                      const std::string& LocalServerName) {
    // The computer's own entry is replaced in its place so the order holds; if it is absent, the
    // server name goes at the end.
    for (std::string& item : Domains) {
        if (AnsiSameText(item, LocalComputerName)) {
            item = LocalServerName;
            return;
        }
    }
    Domains.push_back(LocalServerName);
}

int FindDomain(const std::vector<std::string>& Domains, const std::string& Domain) {
    for (std::size_t i = 0; i < Domains.size(); ++i)
        if (AnsiSameText(Domains[i], Domain)) return static_cast<int>(i);
    return -1;
}

int LongestIndex(const std::vector<std::string>& Texts) {
    int best = -1;
    std::size_t length = 0;
    for (std::size_t i = 0; i < Texts.size(); ++i) {
        // The test for best < 0 lets an empty first text win, so -1 means an empty list; ties keep
        // the earlier index.
        if (best < 0 || Texts[i].size() > length) {
            best = static_cast<int>(i);
            length = Texts[i].size();
        }
    }
    return best;
}

bool AddChosen(std::vector<TChosenAccount>& Chosen, const std::string& Name, int Kind,
               const std::string& DomainText) {
    // Well-known accounts are stored without a domain, so picking one while another domain is
    // shown still counts as a duplicate.
    const std::string domain = IsWellKnownKind(Kind) ? std::string() : DomainPart(DomainText);
    // Every item of that name counts, not only the first: with one account of that name from a
    // domain and one from the computer, choosing either again must not list it twice.
    for (const TChosenAccount& item : Chosen)
        if (AnsiSameText(item.Name, Name) && item.Domain == domain) return false;
    Chosen.push_back(TChosenAccount{Name, domain, Kind});
    return true;
}

int CompareChosen(const TChosenAccount& A, const TChosenAccount& B, bool SortByDomain) {
    if (SortByDomain) {
        const int c = AnsiCompareText(A.Domain, B.Domain);
        if (c != 0) return c;
    }
    return AnsiCompareText(A.Name, B.Name);
}

std::string SingleAccountName(const std::string& Line, int Kind, const std::string& DomainText) {
    const std::string name = LineName(Line);
    if (IsWellKnownKind(Kind)) return name;
    return DomainPart(DomainText) + "\\" + name;
}

TPermBoxes BoxesOfAccessType(int AccessType) {
    static constexpr TPermCode codes[] = {0x80, 0x05, 0x0F, 0x40, 0x3F};
    // Type 1 gives 0x05, binary 101, so boxes 0 and 2 are set. A type outside 0 to 4, such as -1,
    // clears all eight.
    const TPermCode code = AccessType >= 0 && AccessType < 5 ? codes[AccessType] : 0;
    TPermBoxes boxes{};
    for (int i = 0; i < 8; ++i) boxes[i] = (code >> i) & 1;
    return boxes;
}

// Tag is the box index plus one, so Tag 8 speaks of Boxes[7].
int FollowPermClick(int Tag, TPermBoxes& Boxes) {
    if (Tag == 8) {
        for (int i = 0; i < 7; ++i) Boxes[i] = false;
        return atNoAccess;
    }
    if (Tag == 7) {
        for (int i = 0; i < 6; ++i) Boxes[i] = false;
        Boxes[7] = false;
        return atFullControl;
    }
    Boxes[6] = false;
    Boxes[7] = false;
    return atSpecial;
}

TPermCode RightsOfBoxes(const TPermBoxes& Boxes) {
    // Box 7 outranks box 6, and both outrank the single rights; boxes 0 and 2 alone give 1 | 4 =
    // 5.
    if (Boxes[7]) return 0x80;
    if (Boxes[6]) return 0x40;
    TPermCode code = 0;
    for (int i = 0; i < 6; ++i)
        if (Boxes[i]) code |= static_cast<TPermCode>(1u << i);
    return code;
}
