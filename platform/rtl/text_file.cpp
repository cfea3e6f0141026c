/*
 * Reads and writes text files through one handle and one buffer, with mode_ deciding which calls
 * are allowed. After Reset, Eof and ReadLn pull in chunks through Fill; after Rewrite, Append or
 * RewriteReplacing, Write collects text that FlushBuffer hands on. RewriteReplacing fills a
 * temporary file, which Close puts in the target's place. Errors go through Fail, which abandons
 * the file and then throws EInOutError. A writer must call Close, because the destructor merely
 * abandons and drops text still in the buffer.
 */
#include "rtl/text_file.h"

#include <cstdio>
#include <random>
#include <utility>

#include "file_io.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndOfFile = 0x1A;
constexpr std::uint32_t kFileExists = 80;

// A name beside the target that no other writer is likely to pick; uniqueness itself comes from
// creating the file exclusively and trying again when the name is taken. The leading dot keeps
// the unfinished file out of directory walks (it lists as hidden).
std::string TempNameFor(const std::string& target) {
    // One engine per thread, so threads can draw names without a lock.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08llx.tmp",
                  static_cast<unsigned long long>(engine() & 0xFFFFFFFFu));
    // For "C:\d\a.txt" this gives a name such as "C:\d\.a.txt.0000beef.tmp".
    return ExtractFilePath(target) + "." + ExtractFileName(target) + suffix;
}

}  // namespace

TextFile::TextFile() = default;
TextFile::TextFile(std::string name) : name_(std::move(name)) {}
TextFile::~TextFile() { Abandon(); }

void TextFile::Assign(std::string name) {
    if (IsOpen()) Abandon();
    name_ = std::move(name);
}

// Even a call made in the wrong mode ends here and closes the file. The name survives Abandon, so
// the message can still show it.
void TextFile::Fail(std::uint32_t code, std::string_view action) {
    Abandon();
    throw EInOutError(static_cast<std::int32_t>(code),
                      std::string(action) + " \"" + name_ + "\": " + SysErrorMessage(code));
}

void TextFile::Reset() {
    if (IsOpen()) Abandon();
    rtl_io::Handle h = nullptr;
    if (const auto err = rtl_io::OpenFile(name_, rtl_io::Open::read, h)) {
        Fail(err, "Cannot open file");
    }
    handle_ = h;
    mode_ = Mode::reading;
    buffer_.clear();
    pos_ = 0;
    at_end_ = false;
}

void TextFile::OpenWriting(int how) {
    if (IsOpen()) Abandon();
    buffer_.clear();
    pos_ = 0;
    rtl_io::Handle h = nullptr;
    if (how == 2) {
        for (int attempt = 0;; ++attempt) {
            temp_name_ = TempNameFor(name_);
            const auto err = rtl_io::OpenFile(temp_name_, rtl_io::Open::create_new, h);
            if (err == 0) break;
            // The name must be forgotten before Fail: the file belongs to someone else, and
            // Abandon would discard it. A taken name is tried again, up to 101 attempts in all;
            // another error ends the loop at once.
            temp_name_.clear();
            if (err != kFileExists || attempt >= 100) Fail(err, "Cannot create file");
        }
        handle_ = h;
        mode_ = Mode::replacing;
        return;
    }
    const auto open = how == 0 ? rtl_io::Open::create_always : rtl_io::Open::append;
    if (const auto err = rtl_io::OpenFile(name_, open, h)) {
        Fail(err, how == 0 ? "Cannot create file" : "Cannot open file");
    }
    handle_ = h;
    mode_ = Mode::writing;
}

void TextFile::Rewrite() { OpenWriting(0); }
void TextFile::Append() { OpenWriting(1); }
void TextFile::RewriteReplacing() { OpenWriting(2); }

// Overwrites the buffer, so callers must have used it up first. True means there is at least one
// new byte to read; a 0x1A at the start of a chunk gives false.
bool TextFile::Fill() {
    if (at_end_) return false;
    buffer_.resize(kChunk);
    std::size_t got = 0;
    if (const auto err = rtl_io::ReadFile(handle_, buffer_.data(), kChunk, got)) {
        Fail(err, "Cannot read file");
    }
    buffer_.resize(got);
    pos_ = 0;
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    const std::size_t eof = buffer_.find(kEndOfFile);
    if (eof != std::string::npos) {
        buffer_.resize(eof);
        at_end_ = true;  // nothing behind the 0x1A is ever read
        return eof > 0;
    }
    return true;
}

bool TextFile::Eof() {
    if (mode_ != Mode::reading) {
        if (!IsOpen()) Fail(IOERR_FILE_NOT_OPEN, "File not open");
        Fail(IOERR_NOT_OPEN_FOR_INPUT, "File not open for input");
    }
    while (pos_ >= buffer_.size()) {
        if (!Fill()) return true;
    }
    return false;
}

std::string TextFile::ReadLn() {
    std::string line;
    if (Eof()) return line;
    // A line can span several chunks, so pieces are gathered until a CR or the end of the file. A
    // lone LF does not end a line and stays in the text.
    for (;;) {
        if (pos_ >= buffer_.size() && !Fill()) return line;
        const std::size_t cr = buffer_.find('\r', pos_);
        if (cr == std::string::npos) {
            line.append(buffer_, pos_, std::string::npos);
            pos_ = buffer_.size();
            continue;
        }
        line.append(buffer_, pos_, cr - pos_);
        pos_ = cr + 1;
        // The CR may be the last byte of a chunk; without loading the next one, its LF would show
        // up at the start of the following line.
        if (pos_ >= buffer_.size()) Fill();
        if (pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
        return line;
    }
}

void TextFile::Write(std::string_view text) {
    if (mode_ != Mode::writing && mode_ != Mode::replacing) {
        if (!IsOpen()) Fail(IOERR_FILE_NOT_OPEN, "File not open");
        Fail(IOERR_NOT_OPEN_FOR_OUTPUT, "File not open for output");
    }
    buffer_.append(text);
    // The chunk size is a threshold, not a limit: a longer text is buffered whole and written in
    // one call.
    if (buffer_.size() >= kChunk) FlushBuffer();
}

void TextFile::WriteLn(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void TextFile::FlushBuffer() {
    if (buffer_.empty()) return;
    if (const auto err = rtl_io::WriteFile(handle_, buffer_.data(), buffer_.size())) {
        Fail(err, "Cannot write file");
    }
    buffer_.clear();
}

void TextFile::Close() {
    if (!IsOpen()) return;
    if (mode_ == Mode::reading) {
        const auto err = rtl_io::CloseFile(handle_);
        // Cleared before Fail can run, so that Abandon does not close the same handle twice.
        handle_ = nullptr;
        mode_ = Mode::closed;
        buffer_.clear();
        if (err) Fail(err, "Cannot close file");
        return;
    }
    FlushBuffer();
    if (mode_ == Mode::replacing) {
        // The order matters: the target is replaced after the data has been written, flushed and
        // closed without error. A failure before that leaves the old file in place, and Abandon
        // discards the temporary one.
        if (const auto err = rtl_io::FlushFile(handle_)) Fail(err, "Cannot write file");
    }
    const auto err = rtl_io::CloseFile(handle_);
    handle_ = nullptr;
    if (err) Fail(err, "Cannot close file");
    if (mode_ == Mode::replacing) {
        if (const auto rename_err = rtl_io::ReplaceFile(temp_name_, name_)) {
            Fail(rename_err, "Cannot replace file");
        }
        temp_name_.clear();
    }
    mode_ = Mode::closed;
}

// Also runs on files that are already closed or half opened, so each step copes with nothing to
// do. The handle is closed before the temporary file is discarded.
void TextFile::Abandon() noexcept {
    if (handle_ != nullptr) rtl_io::CloseFile(handle_);
    handle_ = nullptr;
    if (!temp_name_.empty()) rtl_io::DiscardFile(temp_name_);
    temp_name_.clear();
    mode_ = Mode::closed;
    buffer_.clear();
    pos_ = 0;
    at_end_ = false;
}

// A directory of that name gives false, just as DirectoryExists gives false for a file.
bool FileExists(std::string_view path) {
    return rtl_io::PathKind(std::string(path)) == rtl_io::Kind::file;
}

bool DirectoryExists(std::string_view path) {
    return rtl_io::PathKind(std::string(path)) == rtl_io::Kind::directory;
}

// Reports failure as false without a reason and does not throw EInOutError itself, unlike the
// TextFile methods.
bool DeleteFile(std::string_view path) { return rtl_io::RemoveFile(std::string(path)) == 0; }

bool RenameFile(std::string_view from, std::string_view to) {
    return rtl_io::RenameNoReplace(std::string(from), std::string(to)) == 0;
}
