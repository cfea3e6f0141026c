#include "engine/snapshot.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/misc_utils.h"
#include "machine/fold.h"

ESnapshotFormatError::~ESnapshotFormatError() = default;

namespace {

// What ends a line or the file for the readers: a CR ends the line, 0x1A the file. A LF alone
// ends nothing, so a field may hold one and reads back as written.
bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of(std::string_view("\r\x1A", 2)) != std::string_view::npos;
}

void CheckDescription(std::string_view description) {
    if (description.find('|') != std::string_view::npos || HoldsLineBreak(description)) {
        throw ESnapshotFormatError(
            "The library description cannot hold \"|\", a carriage return or the character 0x1A.");
    }
}

void CheckEntry(std::string_view name, std::string_view comment) {
    if (!IsLibraryEntryName(name)) {
        throw ESnapshotFormatError("\"" + std::string(name) + "\" cannot be stored in a library. " +
                                   LibraryEntryNameRule());
    }
    if (comment.empty()) {
        throw ESnapshotFormatError("The snapshot " + std::string(name) +
                                   " needs a comment to be stored in a library.");
    }
    if (HoldsLineBreak(comment)) {
        throw ESnapshotFormatError("The comment of the snapshot " + std::string(name) +
                                   " cannot hold a carriage return or the character 0x1A.");
    }
}

// The string list's name/value rule (a known name takes the new comment where it stands, a new
// name is appended, an empty comment removes the name) applied to a whole library at once, with
// an index of the names so that a large library is not read in quadratic time. Entry names are
// file names in the library's folder, so the index tells them apart as file names are told apart.
class LibraryEntries {
public:
    void Set(const std::string& name, const std::string& comment) {
        std::string key = machine::FoldCase(name);
        const auto it = index_.find(key);
        if (comment.empty()) {
            if (it == index_.end()) return;
            slots_[it->second].reset();
            index_.erase(it);
            return;
        }
        if (it != index_.end()) {
            slots_[it->second] = name + "=" + comment;
            return;
        }
        index_.emplace(std::move(key), slots_.size());
        slots_.emplace_back(name + "=" + comment);
    }
    void CopyTo(TStringList& list) const {
        for (const auto& slot : slots_) {
            if (slot) list.Add(*slot);
        }
    }
    std::size_t Count() const { return index_.size(); }

private:
    std::vector<std::optional<std::string>> slots_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace

std::string LibraryEntryNameRule() {
    return "A snapshot in a library must have a plain file name, not \".\" or \"..\", without "
           "\\ / : * ? \" < > | = or control characters.";
}

bool IsLibraryEntryName(std::string_view Name) {
    if (Name.empty() || Name == "." || Name == "..") return false;
    for (const char c : Name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (std::string_view("\\/:*?\"<>|=").find(c) != std::string_view::npos) return false;
    }
    return true;
}

bool SameLibraryEntryName(std::string_view A, std::string_view B) {
    return machine::EqualNoCase(A, B);
}

int IndexOfLibraryEntry(const TStringList& List, std::string_view Name) {
    const std::string folded = machine::FoldCase(Name);
    for (int i = 0; i < List.Count(); ++i)
        if (machine::FoldCase(List.Names(i)) == folded) return i;
    return -1;
}

std::vector<std::string> SnapshotParamFields(std::string_view HeaderLine) {
    std::string line(HeaderLine);
    std::string field;
    GetToken("|", line, field);
    GetToken("|", line, field);
    std::vector<std::string> fields;
    if (line.empty()) return fields;
    // Every "|" behind the count starts a further field, a last empty one included.
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = line.find('|', from);
        fields.push_back(line.substr(from, bar == std::string::npos ? bar : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return fields;
}

std::int32_t ReadSnapshotHeader(TextFile& F, std::int32_t& ParamCount) {
    F.Reset();
    const std::string header = F.ReadLn();
    std::string line = header;
    std::string field;
    GetToken("|", line, field);
    if (field != "I") return -1;
    GetToken("|", line, field);
    const std::int32_t count = StrToInt(field);
    if (count < 0) return -1;
    ParamCount = static_cast<std::int32_t>(SnapshotParamFields(header).size());
    return count;
}

bool GetSnapshotInfo(std::string_view FileName, std::int32_t& Entries,
                     std::int32_t& ParamCount) {
    TextFile file{std::string(FileName)};
    std::int32_t params = ParamCount;
    Entries = ReadSnapshotHeader(file, params);
    file.Close();
    if (Entries == -1) return false;
    ParamCount = params;
    return true;
}

void WriteHeaderLine(std::string_view FileName, std::int32_t Count, std::string_view Description,
                     TextFile& F) {
    if (Count < 0) throw ESnapshotFormatError("A library cannot hold a negative count.");
    CheckDescription(Description);
    F.Assign(std::string(FileName));
    F.RewriteReplacing();
    F.WriteLn("I|" + IntToStr(Count) + "|" + std::string(Description));
}

void WriteLibraryEntry(std::string_view Name, std::string_view Comment, TextFile& F) {
    CheckEntry(Name, Comment);
    F.WriteLn("F|" + std::string(Name) + "|" + std::string(Comment));
}

bool CreateLibraryFile(std::string_view FileName, std::string_view Description) {
    TextFile file;
    WriteHeaderLine(FileName, 0, Description, file);
    file.Close();
    return true;
}

bool ReadLibraryFile(std::string_view FileName, std::string& Description, TStringList& List) {
    List.Clear();
    TextFile file{std::string(FileName)};
    file.Reset();
    std::string line = file.ReadLn();
    std::string field;
    GetToken("|", line, field);
    if (field != "I") return false;
    GetToken("|", line, field);
    const std::int32_t count = StrToInt(field);
    if (count < 0) return false;
    GetToken("|", line, Description);
    LibraryEntries entries;
    bool valid = true;
    while (!file.Eof()) {
        line = file.ReadLn();
        GetToken("|", line, field);
        std::string name;
        GetToken("|", line, name);
        // A name the list cannot hold as it stands (an "=" in it) or that points outside the
        // library's folder makes the library invalid, like a line that is no entry.
        if (field != "F" || !IsLibraryEntryName(name)) {
            valid = false;
            break;
        }
        entries.Set(name, line);
    }
    file.Close();
    entries.CopyTo(List);
    return valid && static_cast<std::size_t>(count) == entries.Count();
}

bool WriteLibraryFile(std::string_view FileName, std::string_view Description,
                      const TStringList& List) {
    CheckDescription(Description);
    // With every name given once, the value of the first entry of a name is the entry's own.
    std::unordered_set<std::string> seen;
    for (int i = 0; i < List.Count(); ++i) {
        const std::string name = List.Names(i);
        CheckEntry(name, List.ValueFromIndex(i));
        if (!seen.insert(machine::FoldCase(name)).second) {
            throw ESnapshotFormatError("The snapshot " + name +
                                       " is named twice; a library holds each name once.");
        }
    }
    TextFile file;
    WriteHeaderLine(FileName, List.Count(), Description, file);
    for (int i = 0; i < List.Count(); ++i) {
        WriteLibraryEntry(List.Names(i), List.ValueFromIndex(i), file);
    }
    file.Close();
    return true;
}
