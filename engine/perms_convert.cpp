/*
 * Converts a permission code to and from a letter string and a row of CR-ended cells, and
 * separately checks that an account exists. Both decoders test the mark for 0 first, then the one
 * for 0x40, and only then gather the six low bits. VerifyAccount shares no state with them: it
 * splits the name, finds a server and queries it.
 */
#include "engine/perms_convert.h"

#include "engine/api_declares.h"
#include "engine/misc_utils.h"
#include "rtl/sysutils.h"
#include "win/kernel.h"

void CodeToLetters(TPermCode Code, std::string& S) {
    std::string out(PermTemplate);
    if (Code == 0) {
        out[0] = PermLetters[0];
    } else if (Code == 0x40) {
        out[7] = PermLetters[7];
    } else {
        // Bits 1 to 64 go to positions 2 to 8; No Access (128) has no letter.
        for (int k = 0; k < 7; ++k) {
            if (Code & (1u << k)) out[static_cast<std::size_t>(k) + 1] = PermLetters[k + 1];
        }
    }
    S = std::move(out);
}

// Only a string that is too short throws; a longer one is read by its leading positions and the
// rest ignored.
TPermCode LettersToCode(std::string_view S) {
    if (S.size() < PermStringLength) {
        throw EConvertError("'" + std::string(S) + "' is not a valid permission string");
    }
    if (S[0] == PermLetters[0]) return 0;
    if (S[7] == PermLetters[7]) return 0x40;
    TPermCode code = 0;
    for (int k = 0; k < 6; ++k) {
        if (S[static_cast<std::size_t>(k) + 1] == PermLetters[k + 1]) {
            code = static_cast<TPermCode>(code | (1u << k));
        }
    }
    return code == 0 ? TPermCode{0x80} : code;
}

// Cell 0 is the key, cell 1 the mark for code 0, and bit k goes to cell k + 2: code 0x05 marks
// cells 2 and 4.
void BuildRow(TPermCode Code, std::string_view Key, bool IsDirAccess, std::string& Row) {
    std::string out(Key);
    out += '\r';
    out += (!IsDirAccess && Code == 0) ? 'X' : ' ';
    out += '\r';
    for (int k = 0; k < 8; ++k) {
        out += (Code & (1u << k)) ? 'X' : ' ';
        out += '\r';
    }
    Row = std::move(out);
}

TPermCode RowToCode(const TStringList& Row) {
    // A cell the row lacks counts as unmarked, so a short row is no error.
    auto marked = [&Row](int cell) { return cell < Row.Count() && Row.Strings(cell) == "X"; };
    if (marked(1)) return 0;
    if (marked(8)) return 0x40;
    TPermCode code = 0;
    for (int k = 0; k < 6; ++k) {
        if (marked(k + 2)) code = static_cast<TPermCode>(code | (1u << k));
    }
    // Cell 9 is not read; 0x80 results when no earlier cell is marked.
    return code == 0 ? TPermCode{0x80} : code;
}

bool VerifyAccount(std::string_view Spec, std::string_view ComputerName, std::string& ErrText) {
    static constexpr char kNoDomain[] = "No domain supplied or could not contact PDC.";
    static constexpr char kNotVerified[] = "Account could not be verified";
    ErrText.clear();
    std::string name(Spec);
    std::string domain;
    // Without a backslash GetToken moves the whole text into domain, leaving name empty, so a bare
    // account name is refused below.
    GetToken("\\", name, domain);
    // "\name" asks for the controller of the empty domain, which is the workstation's own.
    if (name.empty()) {
        ErrText = kNoDomain;
        return false;
    }
    const std::string domain_upper = UpperCase(domain);
    std::string server;
    // Only the domain is folded, so ComputerName must already be in upper case to match.
    if (domain_upper == ComputerName) {
        server = "\\\\" + std::string(ComputerName);
    } else {
        char buffer[256] = {};
        char* result = buffer;
        if (GetDomainServer("", domain_upper.c_str(), &result) != 0) {
            ErrText = kNoDomain;
            return false;
        }
        server = buffer;
    }
    // The lookups take names of at most 254 UTF-16 characters; a longer name is refused rather
    // than cut, since a cut name could verify another account.
    const std::u16string wide_server = winplat::Utf8ToUtf16(server);
    const std::u16string wide_name = winplat::Utf8ToUtf16(name);
    if (wide_server.size() > 254 || wide_name.size() > 254) {
        ErrText = kNotVerified;
        return false;
    }
    LPBYTE info = nullptr;
    // The first lookup that succeeds ends the chain, so there is one buffer to free.
    if (NetGroupGetInfo(wide_server.c_str(), wide_name.c_str(), 1, &info) == 0 ||
        NetLocalGroupGetInfo(wide_server.c_str(), wide_name.c_str(), 1, &info) == 0 ||
        NetUserGetInfo(wide_server.c_str(), wide_name.c_str(), 10, &info) == 0) {
        NetApiBufferFree(info);
        return true;
    }
    ErrText = kNotVerified;
    return false;
}
