#include "engine/perms_convert.h"

#include "rtl/sysutils.h"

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
    auto marked = [&Row](int cell) { return cell < Row.Count() && Row.Strings(cell) == "X"; };
    if (marked(1)) return 0;
    if (marked(8)) return 0x40;
    TPermCode code = 0;
    for (int k = 0; k < 6; ++k) {
        if (marked(k + 2)) code = static_cast<TPermCode>(code | (1u << k));
    }
    return code == 0 ? TPermCode{0x80} : code;
}
