// MiscUtils: the string routines that take the system's text formats apart (snapshot and library
// lines, parameter fields, account names, list lines, drive captions) and the levelled log.
//
// The string routines work on the caller's strings and own nothing; they cannot fail. Log writes
// one line to standard output or appends it to LogFile, opening and closing the file for every
// line so that each line is on disk when Log returns; a failure to write raises EInOutError to
// the caller. The log settings are set on the main thread before any worker logs; Log takes no
// lock, because the main thread waits while the worker runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_api.h"

// Levels of log lines: a line is written when LogLevel is at least its level.
constexpr std::int32_t LOG_NONE = 0;
constexpr std::int32_t LOG_ERRORS = 1;
constexpr std::int32_t LOG_STATUS = 2;
constexpr std::int32_t LOG_ALL = 5;

// 0 at start: only level-0 lines are written.
ENGINE_API extern std::int32_t LogLevel;
// Empty at start: standard output. Otherwise the file each line is appended to.
ENGINE_API extern std::string LogFile;

// Token := the text of S before the first Delim (found case-sensitively; it may be longer than one
// character), and S loses that text and the delimiter. No Delim in S (an empty Delim included):
// Token := all of S and S := empty.
ENGINE_API void GetToken(std::string_view Delim, std::string& S, std::string& Token);
// GetToken on a copy of S; S is left as it is.
ENGINE_API void FirstToken(std::string_view Delim, std::string_view S, std::string& Token);
// How many times Sub can be found and removed from S, the first occurrence each time, until none is
// left (removals can join text into new occurrences). An empty Sub gives 0.
ENGINE_API std::int32_t CountOf(std::string_view Sub, std::string_view S);
// Out := the text between the last "(" of S and the first ")" behind it ("Local Disk (C:)" gives
// "C:"); empty for a "(" with no ")" behind it, and for a ")" with no "(" before it. Out is left as
// it was when S holds no parenthesis, or when the pair encloses nothing.
ENGINE_API void InParens(std::string_view S, std::string& Out);

// Writes Text and CR LF when Level is not above LogLevel. Line breaks inside Text are written as
// they are.
ENGINE_API void Log(std::int32_t Level, std::string_view Text);
ENGINE_API void SetLogLevel(std::int32_t Level);
// An empty Name sends the log to standard output again.
ENGINE_API void SetLogFile(std::string_view Name);
