// The control's bridge to the platform's security calls: owners for the buffers those calls hand
// out, and the conversion of an NT access list to and from `AceList` (dacl_edit.h).
//
// `ReadAces` copies every ACE of a list, whatever its type, so that a rebuilt list carries the
// ACEs the control does not understand unchanged. `BuildAcl` lays a list out again (same
// revision, exactly the size it needs). Both return 0 or a Win32 error; on error nothing is
// handed out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dacl_edit.h"
#include "win/kernel.h"
#include "win/security.h"

// A block from LocalAlloc, or one that a platform call handed out for LocalFree.
struct LocalFreeDeleter {
    void operator()(void* p) const { LocalFree(p); }
};
using LocalPtr = std::unique_ptr<void, LocalFreeDeleter>;

// An access list in a block of its own.
class LocalAcl {
  public:
    PACL get() const { return static_cast<PACL>(m_block.get()); }
    void reset(void* block) { m_block.reset(block); }
    void* release() { return m_block.release(); }

  private:
    LocalPtr m_block;
};

// The SID at byte 8 of an allow, deny or audit ACE.
PSID AceSid(void* ace);

// The bytes of a valid SID.
std::vector<BYTE> SidBytes(PSID sid);

// Every ACE of acl as a record. The SID is split off the body when it fits inside the ACE;
// anything behind it stays in `extra`.
DWORD ReadAces(PACL acl, AceList& aces);

// A new list holding aces in order, with revision (ACL_REVISION when 0). ERROR_NOT_ENOUGH_MEMORY
// when its block cannot be had.
DWORD BuildAcl(const AceList& aces, BYTE revision, LocalAcl& out);

// Where BuildAcl takes the block of every list the control writes: LocalAlloc, unless a test put
// something else here to make memory run out, which no real volume can make happen on demand.
// nullptr puts LocalAlloc back. Not for the control's own use.
using AclBlockAllocator = HLOCAL (*)(UINT flags, SIZE_T bytes);
void SetAclBlockAllocatorForTesting(AclBlockAllocator allocator);
