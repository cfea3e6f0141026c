// Files of a test's folders as plain bytes, seen from the Linux side: what a program under test
// wrote, exactly, and input for it written without any conversion.
//
// ReadBytes gives a whole file ("" when it cannot be opened); WriteBytes replaces one (a folder
// that does not exist leaves nothing written). SortedNames lists a folder's entries (no "." or
// ".."), sorted by byte. OpenDescriptorCount counts the process's open file descriptors, for
// checking that every path of a routine closes what it opened. SetImmutable sets or clears a
// file's immutable flag, which stops every change of it, its attributes included, even for root;
// false where the flag cannot be set here.
#pragma once

#include <string>
#include <vector>

std::string ReadBytes(const std::string& linux_path);
void WriteBytes(const std::string& linux_path, const std::string& bytes);
std::vector<std::string> SortedNames(const std::string& linux_folder);
int OpenDescriptorCount();
bool SetImmutable(const std::string& linux_path, bool on);
