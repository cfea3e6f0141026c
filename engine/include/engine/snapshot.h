// Snapshot: the snapshot file header and the snapshot library, read and written.
//
// A snapshot file (".snp") begins with the header line "I|" + item count, optionally followed by
// one "|$k=name" field per parameter. A library (".slb") is the header line "I|" + count + "|" +
// description and one line "F|" + snapshot file name + "|" + comment per snapshot; in memory its
// entries are a string list of name=comment lines. Both are the system's text files (CR LF line
// ends, a line ends at CR, 0x1A ends the file) with "|" between fields and no escaping.
//
// Failures to open, create, read or write a file reach the caller as EInOutError, a count that is
// no integer as EConvertError; nothing is caught here. Files are closed on every path. Libraries
// are written to a temporary file in the library's folder and renamed over the library only when
// complete, so a failed write leaves the old library as it was. Writers refuse, with
// ESnapshotFormatError and before anything is written, what the format cannot carry: "|" in a
// description, CR or 0x1A anywhere (a LF alone ends no line, so it is carried), an empty comment,
// an entry name that is not a plain file name (IsLibraryEntryName) or that is given twice. What
// the reader takes as a valid library the writer writes back unchanged.
//
// Entry names are compared as the file system compares file names (machine::FoldCase), by the
// reader, the writer and every caller that looks a name up (IndexOfLibraryEntry).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_api.h"
#include "rtl/string_list.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"

// A value that the snapshot or library format cannot carry.
class ENGINE_API ESnapshotFormatError : public Exception {
public:
    using Exception::Exception;
    ~ESnapshotFormatError() override;
};

// A name a library entry can carry: a plain file name in the library's own folder. Refused are
// the empty name, "." and "..", and names holding \ / : * ? " < > | = or a control character
// (0x00-0x1F, 0x7F). Dots elsewhere in a name ("v1..2.snp") are fine.
ENGINE_API bool IsLibraryEntryName(std::string_view Name);
// The rule IsLibraryEntryName checks, as a sentence for the messages that refuse a name.
ENGINE_API std::string LibraryEntryNameRule();
// Entry names alike as file names are alike, letter case aside.
ENGINE_API bool SameLibraryEntryName(std::string_view A, std::string_view B);
// The index of the name=comment line of List whose name is Name (SameLibraryEntryName), or -1.
ENGINE_API int IndexOfLibraryEntry(const TStringList& List, std::string_view Name);

// The parameter fields of a snapshot header line, the one count of parameters for every reader
// and writer: nothing when no text follows the item count (so "I|5" and "I|5|" have none),
// otherwise every field behind the count, split at each "|", empty fields included ("I|5||"
// has two). The first two fields are dropped unexamined.
ENGINE_API std::vector<std::string> SnapshotParamFields(std::string_view HeaderLine);

// Opens F (assigned, not open) for reading and reads the header line. Returns the item count, or
// -1 when the line is no snapshot header (first field not exactly "I", or a negative count).
// ParamCount is set only when a count is returned: the number of SnapshotParamFields. F is left
// open at the second line in both cases.
ENGINE_API std::int32_t ReadSnapshotHeader(TextFile& F, std::int32_t& ParamCount);
// ReadSnapshotHeader on the named file, which is closed again. Entries := its result; true when
// that is not -1. ParamCount is left as it was after false.
ENGINE_API bool GetSnapshotInfo(std::string_view FileName, std::int32_t& Entries,
                                std::int32_t& ParamCount);

// Assigns FileName to F, starts a replacing write of it (the old file stays until F is closed)
// and writes the library header line. F is left open for the entry lines.
ENGINE_API void WriteHeaderLine(std::string_view FileName, std::int32_t Count,
                                std::string_view Description, TextFile& F);
ENGINE_API void WriteLibraryEntry(std::string_view Name, std::string_view Comment, TextFile& F);
// A library with no entries. True once it is written and closed.
ENGINE_API bool CreateLibraryFile(std::string_view FileName, std::string_view Description);
// Fills Description and List (cleared first) from the library. Entry lines go into List by the
// string list's name/value rule: a name given again (without regard to case) takes the new
// comment in its place, and an empty comment removes the name. True when it is a valid library:
// the header's first field is "I", its count is not negative, every later line is an entry line
// "F|" with a plain file name, and the count equals the number of entries List then holds. After
// false, List and Description hold what was read.
ENGINE_API bool ReadLibraryFile(std::string_view FileName, std::string& Description,
                                TStringList& List);
// Rewrites the whole library from Description and List (name=comment lines). True once written.
ENGINE_API bool WriteLibraryFile(std::string_view FileName, std::string_view Description,
                                 const TStringList& List);
