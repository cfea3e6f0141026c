// Exceptions and small conversions of the runtime library.
//
// `Exception` is the root of every error the runtime and the system's own code raise; it carries a
// message meant for the administrator reading it. `EInOutError` reports a failure to open, read,
// write or close a file and carries the Win32 error number (`ErrorCode`); `EConvertError` reports a
// text that is not what a conversion accepts. The conversions own nothing and have no side effects
// beyond the exceptions they raise.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "rtl/rtl_api.h"

class RTL_API Exception : public std::exception {
public:
    explicit Exception(std::string message);
    ~Exception() override;
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file could not be opened, created, read, written or closed. ErrorCode is the Win32 error
// number of the failing call (2 file not found, 3 path not found, 5 access denied, 112 disk full,
// ...), or one of the runtime's own: 103 file not open, 104 not open for input, 105 not open for
// output.
class RTL_API EInOutError : public Exception {
public:
    EInOutError(std::int32_t code, std::string message);
    ~EInOutError() override;
    std::int32_t ErrorCode;
};

// A text was not what a conversion accepts (StrToInt of "12a", say).
class RTL_API EConvertError : public Exception {
public:
    using Exception::Exception;
    ~EConvertError() override;
};

// The runtime's own input/output error numbers, used when no system call failed.
constexpr std::int32_t IOERR_FILE_NOT_OPEN = 103;
constexpr std::int32_t IOERR_NOT_OPEN_FOR_INPUT = 104;
constexpr std::int32_t IOERR_NOT_OPEN_FOR_OUTPUT = 105;

// Strict decimal: an optional sign and at least one digit, nothing else (no blanks, no hex), in
// the range of a 32-bit signed integer. Anything else raises EConvertError.
RTL_API std::int32_t StrToInt(std::string_view text);
// The same test without the exception: false and `value` untouched when the text is no integer.
RTL_API bool TryStrToInt(std::string_view text, std::int32_t& value);
RTL_API std::string IntToStr(std::int64_t value);

// Letter case of ASCII letters A to Z only, as the system's switches and names are compared.
RTL_API std::string UpperCase(std::string_view text);
RTL_API std::string LowerCase(std::string_view text);

// Comparison without regard to letter case, as the string list orders and looks up names: UTF-8
// text compared by code point with ASCII and Latin-1 letters folded (the folding NTFS names use).
// Negative, zero or positive like strcmp.
RTL_API int AnsiCompareText(std::string_view a, std::string_view b);
RTL_API bool AnsiSameText(std::string_view a, std::string_view b);
// Case-sensitive byte order.
RTL_API int CompareStr(std::string_view a, std::string_view b);

// The text of a Win32 error number as the system states it.
RTL_API std::string SysErrorMessage(std::uint32_t code);

// Parts of an NT path. The folder part runs up to and including the last "\", "/" or ":";
// the name is what follows it; the extension is the name's last "." and what follows it.
RTL_API std::string ExtractFilePath(std::string_view path);
RTL_API std::string ExtractFileName(std::string_view path);
RTL_API std::string ExtractFileExt(std::string_view path);
