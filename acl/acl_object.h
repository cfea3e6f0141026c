// What the access-list control does, apart from COM: it holds one loaded object (a file or
// directory by path, or a printer by name) with its entry list, and reads and changes that
// object's access list on the platform.
//
// Every member runs to completion on the caller's thread and raises `AclError` for each failure
// (acl_errors.h), leaving the state as the error's description says: a refused path keeps the old
// object; an unreadable list leaves the new object loaded with no entries. Every change is
// computed on one copy of the object's list and stored in one write, so it lands whole or not at
// all; a change that was written is followed, for `AddItem` and `DeleteItem`, by a fresh load.
// Not thread-safe: one caller at a time, as the hosts use it.
#pragma once

#include <string>
#include <vector>

#include "acl_entry.h"
#include "acl_errors.h"
#include "acl_io.h"
#include "win/security.h"

class AclObject {
  public:
    // The members of the dispatch interface.
    SHORT Count() const;
    LONG GetRights(SHORT index) const;
    void SetRights(SHORT index, LONG value);
    SHORT AddItem(const std::string& name, LONG rights);
    SHORT DeleteItem(SHORT index);
    std::string GetNames(SHORT index) const;
    LONG SetPathName(const std::string& pathName, BOOL isDir);
    std::string GetDetails(SHORT index) const;
    LONG SetPrinterName(const std::string& name);

    // The workers behind them; each returns 0 or a Win32 error (8 when memory runs out, 1 after
    // the message of a list whose size cannot be read).
    DWORD SetAccountRights(const std::string& name, DWORD code);
    DWORD SetAccountPathRights(const std::string& name, TRightsCode rights);
    DWORD SetAccountPrinterRights(const std::string& name, DWORD code);
    DWORD RemoveAccountAces(const std::string& name);

    // Fill the (emptied) entry list from a list read from the loaded object. A list whose size
    // cannot be read shows "GetAclInformation Failed, GetLastError= n" in a message box captioned
    // "ACL Error" and leaves the entries empty; any other failure is thrown.
    void DecodePathAcl(PACL dacl);
    void DecodePrinterAcl(PACL dacl);

    const CAclEntryList& entries() const { return m_entries; }

  private:
    void CheckIndex(SHORT index) const;
    void LoadList(const std::string& object, SE_OBJECT_TYPE type);
    void DecodeLoaded(PACL dacl);
    void Reload();
    void ReloadWritten();

    BOOL m_bIsDir = FALSE;
    std::string m_strPath;
    std::string m_strPrinter;
    CAclEntryList m_entries;
    BOOL m_bPrinter = FALSE;
    // The list that the last successful write of a file or directory stored, until the reload
    // that follows it; empty otherwise.
    LocalAcl m_written;
};

// Names the account of sid on the local computer: "domain\name", or the bare name when the
// domain is empty (Everyone). FALSE with the thread's last error set when there is no name
// (ERROR_NONE_MAPPED) or the lookup failed otherwise; name is then untouched.
BOOL LookupSidName(PSID sid, std::string& name);
