// The help engine of the windowed program.
//
// A help file is a folder (named like a file, "Brackdoc.HLP") of HTML pages: index.html is the
// contents, and the page of context number N is N.html. A bare file name is looked up beside the
// program, then in ../help and ../share/brackwell beside it, then in the current directory.
// WinHelpA opens (or raises) the one help window of the process at the page asked for and returns
// TRUE; it returns FALSE, with the reason in WinHelpLastFailure and the window left alone, when
// the file or the page does not exist. HELP_QUIT closes the window.
#pragma once

#include <string>

#include "win/types.h"

BOOL WINAPI WinHelpA(HWND owner, LPCSTR help_file, UINT command, ULONG_PTR data);

// The text saying why the last WinHelpA of this thread failed.
std::string WinHelpLastFailure();

// The folder that a help file name resolves to, or "" when there is none.
std::string WinHelpResolve(const std::string& help_file);
