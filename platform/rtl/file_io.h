// The runtime's file access, one small seam over the platform's file services so that the text
// files and the existence tests share one way of naming, opening and replacing files. Every call
// returns 0 or the Win32 error number of the failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl_io {

using Handle = void*;

enum class Open { read, create_always, create_new, append };

std::uint32_t OpenFile(const std::string& path, Open how, Handle& out);
std::uint32_t ReadFile(Handle h, char* buffer, std::size_t size, std::size_t& got);
std::uint32_t WriteFile(Handle h, const char* data, std::size_t size);
std::uint32_t FlushFile(Handle h);  // to stable storage
std::uint32_t CloseFile(Handle h);
std::uint32_t ReplaceFile(const std::string& from, const std::string& to);
std::uint32_t RenameNoReplace(const std::string& from, const std::string& to);
std::uint32_t RemoveFile(const std::string& path);
// Removes a file of our own (an unfinished temporary file), whatever its attributes.
void DiscardFile(const std::string& path) noexcept;

enum class Kind { missing, file, directory };
Kind PathKind(const std::string& path);

}  // namespace rtl_io
