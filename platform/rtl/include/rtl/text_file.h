// TextFile: a text file of the system (snapshot files, libraries, log files), read and written
// line by line with the system's line rules.
//
// Reading: a line is the text up to the next CR; the CR and a LF directly behind it are skipped.
// A LF alone ends no line and stays in the text. The character 0x1A ends the file: nothing behind
// it is read. Lines have no length limit. Writing: WriteLn ends every line with CR LF.
//
// A TextFile is assigned a name, then opened by Reset (read), Rewrite (create or empty), Append
// (write at the end of an existing file) or RewriteReplacing, and closed by Close. Every failure
// to open, read, write or close raises EInOutError with the Win32 error number; nothing is
// swallowed. The object owns its open file: destroying it closes the file on every path,
// exceptions included.
//
// RewriteReplacing writes to a new temporary file in the target's own folder whose name collides
// with no existing file; Close writes it out completely and only then renames it over the target.
// A write that fails, or a file that is destroyed without Close (an exception on the way), removes
// the temporary file and leaves the target exactly as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/rtl_api.h"
#include "rtl/sysutils.h"

class RTL_API TextFile {
public:
    TextFile();
    explicit TextFile(std::string name);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void Assign(std::string name);  // the file must be closed
    const std::string& Name() const { return name_; }
    bool IsOpen() const { return mode_ != Mode::closed; }

    void Reset();             // open for reading; a missing file raises (2 or 3)
    void Rewrite();           // create for writing; an existing file is emptied
    void Append();            // open an existing file for writing at its end
    void RewriteReplacing();  // see above: temporary file, renamed over the target by Close

    // True at the end of the file or at a 0x1A. Reading only.
    bool Eof();
    // The next line without its line end; at the end of the file an empty line.
    std::string ReadLn();
    void Write(std::string_view text);
    void WriteLn(std::string_view text);

    // Writes out what is buffered and closes; raises when that fails (the file is closed all the
    // same, and a replacing write leaves the target untouched). Closing a closed file does nothing.
    void Close();

private:
    enum class Mode { closed, reading, writing, replacing };
    void OpenWriting(int how);
    bool Fill();  // reading: refills the buffer; false at the end of the data
    void FlushBuffer();
    void Abandon() noexcept;  // closes without raising; removes a replacing write's temporary file
    [[noreturn]] void Fail(std::uint32_t code, std::string_view action);

    std::string name_;
    std::string temp_name_;
    void* handle_ = nullptr;
    Mode mode_ = Mode::closed;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool at_end_ = false;  // reading: no more data (end of file or 0x1A reached)
};

// Existence tests on NT paths. FileExists is true for a file (not a directory); DirectoryExists
// for a directory. Both are false for a path that cannot be resolved.
RTL_API bool FileExists(std::string_view path);
RTL_API bool DirectoryExists(std::string_view path);
// True when the file was deleted.
RTL_API bool DeleteFile(std::string_view path);
// True when `from` now stands under the name `to`; an existing `to` is not replaced.
RTL_API bool RenameFile(std::string_view from, std::string_view to);
