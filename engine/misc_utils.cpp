#include "engine/misc_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rtl/sysutils.h"
#include "rtl/text_file.h"

std::int32_t LogLevel = 0;
std::string LogFile;

void GetToken(std::string_view Delim, std::string& S, std::string& Token) {
    const std::size_t at = Delim.empty() ? std::string::npos : S.find(Delim);
    if (at == std::string::npos) {
        Token = std::move(S);
        S.clear();
        return;
    }
    Token = S.substr(0, at);
    S.erase(0, at + Delim.size());
}

void FirstToken(std::string_view Delim, std::string_view S, std::string& Token) {
    std::string copy(S);
    GetToken(Delim, copy, Token);
}

std::int32_t CountOf(std::string_view Sub, std::string_view S) {
    if (Sub.empty()) return 0;
    // Deleting the leftmost occurrence again and again is the same as a left-to-right scan that
    // drops an occurrence as soon as it is complete: an earlier-starting occurrence of the same
    // length would have been complete, and dropped, before. The scan is linear in S per
    // character of Sub instead of quadratic in S.
    std::string kept;
    kept.reserve(S.size());
    std::int32_t rounds = 0;
    for (const char c : S) {
        kept.push_back(c);
        if (kept.size() >= Sub.size() &&
            std::string_view(kept).substr(kept.size() - Sub.size()) == Sub) {
            kept.resize(kept.size() - Sub.size());
            ++rounds;
        }
    }
    return rounds;
}

void InParens(std::string_view S, std::string& Out) {
    std::size_t close = std::string_view::npos;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = S.size(); i-- > 0;) {
        if (S[i] == ')') close = i;
        if (S[i] == '(') {
            open = i + 1;
            break;
        }
    }
    if (open == std::string_view::npos && close == std::string_view::npos) return;
    if (open == std::string_view::npos || close == std::string_view::npos) {
        Out.clear();
        return;
    }
    if (open == close) return;
    Out = std::string(S.substr(open, close - open));
}

namespace {

void WriteStandardOutput(std::string_view line) {
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
        std::fflush(stdout) != 0) {
        const int e = errno;
        std::clearerr(stdout);
        throw EInOutError(29, std::string("Cannot write to standard output: ") +
                                  std::strerror(e));
    }
}

}  // namespace

void Log(std::int32_t Level, std::string_view Text) {
    if (Level > LogLevel) return;
    if (LogFile.empty()) {
        std::string line(Text);
        line += "\r\n";
        WriteStandardOutput(line);
        return;
    }
    TextFile file(LogFile);
    if (FileExists(LogFile)) {
        file.Append();
    } else {
        file.Rewrite();
    }
    file.WriteLn(Text);
    file.Close();
}

void SetLogLevel(std::int32_t Level) { LogLevel = Level; }

void SetLogFile(std::string_view Name) { LogFile = std::string(Name); }
