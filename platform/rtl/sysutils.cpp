/*
 * Supplies exception classes and the text helpers that the string list and the text file build on:
 * number conversion, case changes, comparison, path splitting and system error texts. The
 * functions share no changing state and return new strings or plain values. AnsiCompareText
 * decodes both texts with NextCodePoint and passes each result through FoldCase, while CompareStr
 * works on the bytes as they are. The path functions cut at the position FolderEnd finds.
 */
#include "rtl/sysutils.h"

#include <climits>
#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}
Exception::~Exception() = default;

EInOutError::EInOutError(std::int32_t code, std::string message)
    : Exception(std::move(message)), ErrorCode(code) {}
EInOutError::~EInOutError() = default;

EConvertError::~EConvertError() = default;

// Accepts an optional sign followed by decimal digits and nothing else, so blanks, an empty text
// or a lone sign fail. On failure value keeps what it held.
bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        // One past INT32_MAX is still needed for INT32_MIN; beyond that no value fits.
        if (magnitude > std::int64_t{INT32_MAX} + 1) return false;
    }
    const std::int64_t result = negative ? -magnitude : magnitude;
    // The loop lets 2147483648 through for either sign; here it passes as "-2147483648" and is
    // refused without the minus.
    if (result > INT32_MAX || result < INT32_MIN) return false;
    value = static_cast<std::int32_t>(result);
    return true;
}

std::int32_t StrToInt(std::string_view text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of a multi-byte UTF-8 character lie outside a to z, so they pass through
        // unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

// Decodes one UTF-8 sequence at `i`; a byte that starts no valid sequence stands for itself, so
// that text which is not UTF-8 still orders consistently.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Checks the bounds before reading the byte, so a sequence cut off by the end of the text
    // counts as invalid.
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto byte = [&](std::size_t k) { return static_cast<char32_t>(s[i + k] & 0x3F); };
    // Lead bytes C0 and C1 are left out because they could only encode values below 0x80 in
    // overlong form. C3 89 gives 3 << 6 | 9, which is 0xC9.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        const char32_t cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | byte(1);
        i += 2;
        return cp;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t cp =
            (static_cast<char32_t>(b0 & 0x0F) << 12) | (byte(1) << 6) | byte(2);
        i += 3;
        return cp;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t cp = (static_cast<char32_t>(b0 & 0x07) << 18) | (byte(1) << 12) |
                            (byte(2) << 6) | byte(3);
        i += 4;
        return cp;
    }
    ++i;
    return b0 < 0x80 ? b0 : 0x110000 + b0;  // stray byte: after every real code point
}

char32_t FoldCase(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    // The Latin-1 capitals lie 0x20 below their small letters, so 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign and would turn into the division sign. Capitals beyond this range are
    // compared as they stand.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    return cp;
}

}  // namespace

// The two positions advance separately because characters that match after folding need not be
// assumed equally long. When one text is the start of the other, the shorter comes first: "abc"
// against "ABCD" gives -1.
int AnsiCompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = FoldCase(NextCodePoint(a, i));
        const char32_t cb = FoldCase(NextCodePoint(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

int CompareStr(std::string_view a, std::string_view b) {
    // The standard promises just the sign of this result, so it is reduced to -1, 0 or 1.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
// Returns the index behind the last separator, or 0 without one: 7 for "C:\dir\a.txt" and 2 for
// "C:a.txt". Folder and name therefore always join up to the original path.
std::size_t FolderEnd(std::string_view path) {
    const std::size_t p = path.find_last_of("\\/:");
    return p == std::string_view::npos ? 0 : p + 1;
}
}  // namespace

std::string ExtractFilePath(std::string_view path) {
    return std::string(path.substr(0, FolderEnd(path)));
}

std::string ExtractFileName(std::string_view path) {
    return std::string(path.substr(FolderEnd(path)));
}

std::string ExtractFileExt(std::string_view path) {
    const std::string_view name = path.substr(FolderEnd(path));
    // Looking in the name alone keeps a dot in a folder out of it: "a.b\c" has no extension. The
    // dot is part of the result, and ".profile" is returned whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string SysErrorMessage(std::uint32_t code) {
    switch (code) {
        case 2: return "The system cannot find the file specified.";
        case 3: return "The system cannot find the path specified.";
        case 5: return "Access is denied.";
        case 6: return "The handle is invalid.";
        case 8: return "Not enough storage is available to process this command.";
        case 15: return "The system cannot find the drive specified.";
        case 21: return "The device is not ready.";
        case 29: return "The system cannot write to the specified device.";
        case 30: return "The system cannot read from the specified device.";
        case 32:
            return "The process cannot access the file because it is being used by another "
                   "process.";
        case 80: return "The file exists.";
        case 87: return "The parameter is incorrect.";
        case 103: return "File not open.";
        case 104: return "File not open for input.";
        case 105: return "File not open for output.";
        case 112: return "There is not enough space on the disk.";
        case 123: return "The filename, directory name, or volume label syntax is incorrect.";
        case 183: return "Cannot create a file when that file already exists.";
        case 206: return "The filename or extension is too long.";
        default: return "System error " + std::to_string(code) + ".";
    }
}
