// The journal of the security descriptor being changed: what an object's stored descriptor was
// before a change began, kept on disk while the change runs, so that an object whose change a
// kill or a crash cut short can be put back exactly as it was by the next program that starts a
// pass.
//
// One journal per process: the file "journal-XXXXXX" in the machine directory, created at the
// process's first JournalBegin and held under an exclusive lock (flock) until the process ends, so
// a journal whose lock can be taken belongs to a process that is gone. It holds at most one record:
// JournalBegin writes it (the object's NT path, its Linux path, whether it had a descriptor of its
// own and that descriptor's bytes) in one write at the start of the file, JournalEnd marks it done
// with a one-byte write. Nothing is synced to disk: the journal guards against the end of the
// process (a kill, a crash), whose writes the kernel keeps, not against a power failure, which
// would also lose the descriptor writes it guards. A normal end of the process removes the file.
//
// Threads: one thread at a time may change objects under the journal (the snapshot worker);
// every call takes the journal's lock, so RecoverJournals may run on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/security.h"
#include "win/types.h"

namespace winplat {

// Records the stored descriptor of the file or directory that nt_path names, before the caller
// changes it; the record replaces the one before. ERROR_SUCCESS, or why it could not be recorded
// (the object cannot be found or read, the journal cannot be written): then the caller must not
// change the object.
WINPLAT_API DWORD JournalBegin(std::string_view nt_path);

// What JournalBegin read and recorded: whether the object has a descriptor of its own and, if so,
// its stored bytes. A caller that compares against these needs no read of its own.
struct JournalRead {
    bool own = false;
    std::string bytes;
};
// JournalBegin that also hands out what it recorded (left as it was on an error).
WINPLAT_API DWORD JournalBegin(std::string_view nt_path, JournalRead& read);

// The DACL of the stored descriptor `stored`, as GetNamedSecurityInfoA gives it for an object
// whose own descriptor these bytes are. False (dacl emptied) when they do not decode or hold no
// DACL (a null one included).
WINPLAT_API bool StoredDacl(std::string_view stored, std::vector<BYTE>& dacl);
// Whether SetNamedSecurityInfoA with DACL_SECURITY_INFORMATION alone and `dacl` would leave the
// object's own stored descriptor `stored` byte for byte as it is (and so write nothing).
WINPLAT_API bool DaclWriteKeepsStored(std::string_view stored, const ACL* dacl);
// The recorded object's change is complete: the record no longer applies. ERROR_SUCCESS, or the
// error of the write (the record is then removed another way, or the journal is given up).
WINPLAT_API DWORD JournalEnd();
// Puts the recorded object back as the record says, byte for byte, now, and ends the record.
// For a change that failed halfway inside the process. ERROR_SUCCESS or the error of the write.
WINPLAT_API DWORD JournalRestore();

// One object found recorded in the journal of a process that has ended.
struct JournalRecovery {
    std::string nt_path;  // as the change named it
    DWORD error = 0;      // ERROR_SUCCESS: put back as it was; otherwise why not
};

// Puts back every object recorded in the journal of a process that has ended, byte for byte,
// and removes that journal; journals of live processes are left alone. A journal whose object
// cannot be put back is kept (unless the object is gone), so a later run tries again. Returns one
// entry per object found; none in the usual case.
WINPLAT_API std::vector<JournalRecovery> RecoverJournals();

}  // namespace winplat
