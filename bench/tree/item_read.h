// One item's descriptor read as the access-list control reads it: GetNamedSecurityInfoA for the
// DACL, then LookupAccountSidA for every ACE. The baseline the security and control benchmarks
// measure against.
//
// ReadAndNameAces returns the number of ACEs whose account was named, or -1 when the descriptor
// cannot be read. Nothing is kept past the call. Names come from the platform's account cache
// while the directory is unchanged; MakeLookupsStale changes it (a local group's comment, toggled
// by `flip`), so that the next reads look every account up afresh, as a cold pass does.
#pragma once

#include <string>

namespace benchtree {

int ReadAndNameAces(const std::string& nt_path);
void MakeLookupsStale(int& flip);

}  // namespace benchtree
