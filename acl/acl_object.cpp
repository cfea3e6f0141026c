#include "acl_object.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "acl_decode.h"
#include "acl_io.h"
#include "dacl_edit.h"
#include "printer_codec.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/msgbox.h"

namespace {

// Raised inside a decode when a SID cannot be named for a reason other than having no name:
// dropping that account would make a snapshot lose its rights without a word.
struct LookupFailure {};

// The error texts carry the system number as "%d" would print it.
std::string WithNumber(const char* text, DWORD number) {
    return std::string(text) + std::to_string(static_cast<int>(number));
}

void ShowAclInfoFailure() {
    char text[64];
    std::snprintf(text, sizeof text, "GetAclInformation Failed, GetLastError= %d",
                  static_cast<int>(GetLastError()));
    MessageBoxA(nullptr, text, "ACL Error", MB_OK | MB_ICONEXCLAMATION);
}

// The number of ACEs of a list about to be decoded. A size that cannot be read is shown
// (ShowAclInfoFailure) and leaves nothing to decode, as does anything thrown while reading it.
bool AceCountOf(PACL dacl, DWORD& count) {
    ACL_SIZE_INFORMATION info{};
    try {
        if (!GetAclInformation(dacl, &info, sizeof info, AclSizeInformation)) {
            ShowAclInfoFailure();
            return false;
        }
    } catch (...) {
        return false;
    }
    count = info.AceCount;
    return true;
}

// Only a volume that keeps access lists holds objects the control can load.
void CheckVolume(const std::string& path) {
    const std::string root = path.substr(0, 3);
    char fileSystem[16] = {};
    if (!GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                               sizeof fileSystem) ||
        std::strcmp(fileSystem, "NTFS") != 0)
        throw AclError(kAclErrNotNtfs, "Path is not NTFS");
}

struct SecurityRead {
    LocalPtr descriptor;
    PACL dacl = nullptr;  // inside descriptor; null when the object has no list
    // With the owner and group asked for (a change of a file or directory): inside descriptor.
    PSID owner = nullptr;
    PSID group = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
};

// The object's list; for a change of a file or directory, its owner, group and control as well,
// which the write of the changed list hands back (WriteDacl).
DWORD ReadDacl(const std::string& object, SE_OBJECT_TYPE type, SecurityRead& out,
               bool forChange = false) {
    const bool whole = forChange && type == SE_FILE_OBJECT;
    const SECURITY_INFORMATION parts =
        DACL_SECURITY_INFORMATION |
        (whole ? OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION : 0);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD err =
        GetNamedSecurityInfoA(object.c_str(), type, parts, whole ? &out.owner : nullptr,
                              whole ? &out.group : nullptr, &out.dacl, nullptr, &descriptor);
    if (err != ERROR_SUCCESS) return err;
    out.descriptor.reset(descriptor);
    DWORD revision = 0;
    if (whole && !GetSecurityDescriptorControl(descriptor, &out.control, &revision))
        out.owner = out.group = nullptr;
    return ERROR_SUCCESS;
}

// Stores dacl as the object's list. After a read for a change (`from`) whose descriptor holds
// nothing but owner, group and a list (protected or not), the write gives all of them: it then
// replaces the descriptor in one call without reading it again, and keeps exactly what a write of
// the list alone would keep. Anything else is a write of the list alone, and so is a list that
// is byte for byte the one read: the platform alone can tell whether that object holds it as its
// own descriptor (and nothing needs writing) or inherits it (and is to be given it).
DWORD WriteDacl(const std::string& object, SE_OBJECT_TYPE type, PACL dacl,
                const SecurityRead* from = nullptr) {
    constexpr SECURITY_DESCRIPTOR_CONTROL kPlain =
        SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED;
    std::string name = object;  // the call takes a writable string
    const bool unchanged = from && from->dacl && dacl && from->dacl->AclSize == dacl->AclSize &&
                           std::memcmp(from->dacl, dacl, dacl->AclSize) == 0;
    if (from && from->owner && from->group && (from->control & ~kPlain) == 0 && !unchanged) {
        const SECURITY_INFORMATION protection = (from->control & SE_DACL_PROTECTED)
                                                    ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION;
        return SetNamedSecurityInfoA(name.data(), type,
                                     OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                         DACL_SECURITY_INFORMATION | protection,
                                     from->owner, from->group, dacl, nullptr);
    }
    return SetNamedSecurityInfoA(name.data(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 dacl, nullptr);
}

// What a name is resolved for: a grant needs an account that can hold rights; a removal takes
// whatever SID the entry list shows a name for, a domain's own included, so that every listed
// entry can be taken off again.
enum class Resolve { ToGrant, ToRemove };

// The SID of an account named as the entry list shows it. "DOMAIN\name" is looked up as given, so
// a domain account's rights never go to a local namesake; for a grant, what resolves to no account
// that can hold rights (a domain, a deleted or unknown account) is refused before anything changes.
DWORD ResolveAccount(const std::string& fullName, Resolve purpose, std::vector<BYTE>& sid) {
    const auto slash = fullName.rfind('\\');
    if (slash == fullName.size() - 1 || fullName.empty()) return ERROR_NONE_MAPPED;
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof buffer;
    char domain[256];
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountNameA(nullptr, fullName.c_str(), buffer, &sidSize, domain, &domainSize, &use))
        return GetLastError();
    const bool holdsRights = use != SidTypeDomain && use != SidTypeDeletedAccount &&
                             use != SidTypeInvalid && use != SidTypeUnknown;
    if (purpose == Resolve::ToGrant && !holdsRights) return ERROR_NONE_MAPPED;
    sid = SidBytes(buffer);
    return ERROR_SUCCESS;
}

std::vector<BYTE> EveryoneSid() {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, buffer, &size)) return {};
    return SidBytes(buffer);
}

// The ACEs a change of one account's rights starts from, and the revision to write them with:
// the object's list, or, where it has none, the full control for everyone that no list means,
// kept for everyone else.
DWORD ReadAcesToChange(const std::string& object, SE_OBJECT_TYPE type, DaclObject kind,
                       AceList& aces, BYTE& revision, SecurityRead& read) {
    const DWORD err = ReadDacl(object, type, read, true);
    if (err != ERROR_SUCCESS) return err;
    if (!read.dacl) {
        aces = DaclEveryoneFullControl(kind, EveryoneSid());
        revision = ACL_REVISION;
        return ERROR_SUCCESS;
    }
    revision = read.dacl->AclRevision;
    return ReadAces(read.dacl, aces);
}

// Lays the changed ACEs out as a list (left in `acl`) and stores it as the object's DACL, with
// the parts of the read the change started from (WriteDacl).
DWORD WriteAces(const std::string& object, SE_OBJECT_TYPE type, const AceList& aces, BYTE revision,
                LocalAcl& acl, const SecurityRead& from) {
    const DWORD err = BuildAcl(aces, revision, acl);
    if (err != ERROR_SUCCESS) return err;
    return WriteDacl(object, type, acl.get(), &from);
}

// One grant to an account on an object: the account resolved, the list read (`kind` says what no
// list means), changed by `edit` with the account's SID, and written in one call; the written
// list is left in `acl`.
template <typename Edit>
DWORD GrantAces(const std::string& object, SE_OBJECT_TYPE type, DaclObject kind,
                const std::string& name, LocalAcl& acl, Edit&& edit) {
    std::vector<BYTE> sid;
    DWORD err = ResolveAccount(name, Resolve::ToGrant, sid);
    if (err != ERROR_SUCCESS) return err;
    AceList aces;
    BYTE revision = ACL_REVISION;
    SecurityRead read;
    err = ReadAcesToChange(object, type, kind, aces, revision, read);
    if (err != ERROR_SUCCESS) return err;
    edit(aces, sid);
    return WriteAces(object, type, aces, revision, acl, read);
}

// The ACEs of a list with their account names, for the decodes. An ACE that cannot be fetched, or
// whose SID does not lie inside it, belongs to no entry, like a SID without a name.
std::vector<DecodedAce> NameAces(PACL dacl, DWORD aceCount) {
    std::vector<DecodedAce> aces(aceCount);
    for (DWORD i = 0; i < aceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Only these types keep their SID at byte 8; others have no account the control can name.
        if (header->AceType > SYSTEM_ALARM_ACE_TYPE || header->AceSize < 16) continue;
        const BYTE* bytes = static_cast<const BYTE*>(ace);
        if (8u + 8u + 4u * bytes[9] > header->AceSize) continue;
        DecodedAce& decoded = aces[i];
        decoded.type = header->AceType;
        decoded.flags = header->AceFlags;
        std::memcpy(&decoded.mask, bytes + 4, sizeof decoded.mask);
        if (LookupSidName(AceSid(ace), decoded.name)) {
            decoded.named = true;
        } else if (GetLastError() != ERROR_NONE_MAPPED) {
            throw LookupFailure{};
        }
    }
    return aces;
}

}  // namespace

BOOL LookupSidName(PSID sid, std::string& name) {
    char account[256];
    DWORD accountSize = sizeof account;
    char domain[256];
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountSidA(nullptr, sid, account, &accountSize, domain, &domainSize, &use))
        return FALSE;
    // Built in place: this runs once per ACE of every load.
    name.clear();
    if (domain[0]) {
        name.reserve(domainSize + 1 + accountSize);
        name.append(domain, domainSize).append(1, '\\');
    }
    name.append(account, accountSize);
    return TRUE;
}

SHORT AclObject::Count() const { return static_cast<SHORT>(m_entries.GetSize()); }

void AclObject::CheckIndex(SHORT index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.GetSize())
        throw AclError(kAclErrIndex, "Index out of range");
}

LONG AclObject::GetRights(SHORT index) const {
    CheckIndex(index);
    return static_cast<LONG>(m_entries.GetAt(index).rights);
}

std::string AclObject::GetNames(SHORT index) const {
    CheckIndex(index);
    return m_entries.GetAt(index).name;
}

std::string AclObject::GetDetails(SHORT index) const {
    CheckIndex(index);
    return m_entries.GetAt(index).details;
}

LONG AclObject::SetPathName(const std::string& pathName, BOOL isDir) {
    const std::string path = pathName;  // pathName may be m_strPath itself (a reload)
    CheckVolume(path);

    m_written.reset(nullptr);
    m_bIsDir = isDir ? TRUE : FALSE;
    m_strPath = path;
    m_bPrinter = FALSE;
    m_entries.RemoveAll();

    LoadList(path, SE_FILE_OBJECT);
    return 0;
}

LONG AclObject::SetPrinterName(const std::string& name) {
    const std::string printer = name;
    m_strPrinter = printer;
    m_entries.RemoveAll();
    m_bPrinter = TRUE;

    LoadList(printer, SE_PRINTER);
    return 0;
}

// The read of a load and the decode of the list it finds; a read that fails is the load's read
// error, by the kind of object loaded.
void AclObject::LoadList(const std::string& object, SE_OBJECT_TYPE type) {
    SecurityRead read;
    const DWORD err = ReadDacl(object, type, read);
    if (err != ERROR_SUCCESS) {
        if (type == SE_PRINTER)
            throw AclError(
                kAclErrReadPrinter,
                WithNumber("Failed to Set Printer (Failed to Read Security Info) Error = ", err));
        throw AclError(
            kAclErrReadPath,
            WithNumber("Failed to Set Path (Failed to Read Security Info) Error = ", err));
    }
    if (read.dacl) DecodeLoaded(read.dacl);
}

void AclObject::DecodePathAcl(PACL dacl) {
    DWORD count = 0;
    if (AceCountOf(dacl, count))
        DecodePathAces(NameAces(dacl, count), m_bIsDir != FALSE, m_entries);
}

void AclObject::DecodePrinterAcl(PACL dacl) {
    DWORD count = 0;
    if (AceCountOf(dacl, count)) DecodePrinterAces(NameAces(dacl, count), m_entries);
}

// A load's decode of the list just read, by the kind of object loaded; whatever goes wrong in it
// is the load's decode error.
void AclObject::DecodeLoaded(PACL dacl) {
    try {
        if (m_bPrinter)
            DecodePrinterAcl(dacl);
        else
            DecodePathAcl(dacl);
    } catch (...) {
        if (m_bPrinter)
            throw AclError(kAclErrDecodePrinter,
                           "Failed to Set Printer (Exception thrown during Decode)");
        throw AclError(kAclErrDecodePath, "Failed to Set Path (Exception thrown during Decode)");
    }
}

void AclObject::Reload() {
    if (m_bPrinter)
        SetPrinterName(m_strPrinter);
    else if (m_written.get())
        ReloadWritten();
    else
        SetPathName(m_strPath, m_bIsDir);
}

// The load after a write of a file or directory decodes the list that write stored. The write
// replaced the whole stored descriptor with exactly these bytes in one call a moment ago, so a
// read of them could differ only by a change someone else made in that moment; nothing orders
// such a change against our load, and a load a moment earlier would not have seen it either.
// The volume was checked by the load the write changed, and the write itself has just shown that
// it keeps descriptors. Everything else is as a load by path: the emptied list, the decode and
// its errors.
void AclObject::ReloadWritten() {
    LocalAcl written;
    written.reset(m_written.release());
    m_entries.RemoveAll();
    DecodeLoaded(written.get());
}

// An account's rights on the loaded object, by its kind; 8 when memory ran out anywhere in it.
DWORD AclObject::SetAccountRights(const std::string& name, DWORD code) {
    try {
        return m_bPrinter ? SetAccountPrinterRights(name, code) : SetAccountPathRights(name, code);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

SHORT AclObject::AddItem(const std::string& name, LONG rights) {
    const DWORD result = SetAccountRights(name, static_cast<DWORD>(rights));
    if (result == ERROR_NOT_ENOUGH_MEMORY)
        throw AclError(kAclErrOutOfMemory, "Failed to AddItem - Out of Memory");
    if (result != ERROR_SUCCESS) throw AclError(kAclErrAdd, "Failed to Account Permission.");
    Reload();
    return 0;
}

void AclObject::SetRights(SHORT index, LONG value) {
    CheckIndex(index);
    DWORD result;
    try {
        result = SetAccountRights(m_entries.GetAt(index).name, static_cast<DWORD>(value));
    } catch (const std::bad_alloc&) {
        result = ERROR_NOT_ENOUGH_MEMORY;  // the copy of the name
    }
    if (result == ERROR_NOT_ENOUGH_MEMORY)
        throw AclError(kAclErrOutOfMemory, "Failed to SetRights - Out of Memory");
    if (result != ERROR_SUCCESS) throw AclError(kAclErrSetRights, "Failed to SetRights");
}

SHORT AclObject::DeleteItem(SHORT index) {
    CheckIndex(index);
    const std::string name = m_entries.GetAt(index).name;
    if (RemoveAccountAces(name) != ERROR_SUCCESS)
        throw AclError(kAclErrRemove, "Failed to Remove Name during Permission change.");
    Reload();
    return 0;
}

DWORD AclObject::SetAccountPathRights(const std::string& name, TRightsCode rights) {
    const DWORD filePart = rights & 0xFFFF;
    const DWORD dirPart = rights & 0xFFFF0000;
    FileAce fileAce{};
    m_written.reset(nullptr);
    try {
        LocalAcl acl;
        const DWORD err = GrantAces(m_strPath, SE_FILE_OBJECT,
                                    m_bIsDir ? DaclObject::Directory : DaclObject::File, name, acl,
                                    [&](AceList& aces, const std::vector<BYTE>& sid) {
                                        if (m_bIsDir)
                                            DaclSetDirectoryRights(aces, sid, rights);
                                        else
                                            fileAce = DaclSetFileRights(aces, sid, rights);
                                    });
        if (err != ERROR_SUCCESS) return err;
        m_written.reset(acl.release());
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }

    // The entry shows the code just written, composed as a read of these ACEs would compose it.
    DWORD scratch = 0;
    if (m_bIsDir) {
        const bool fileDeny = filePart & kPermNoAccess;
        const bool dirDeny = dirPart & (kPermNoAccess << kDirPartShift);
        std::string fileText = FilePartText(fileDeny ? kAceTypeDenied : kAceTypeAllowed,
                                            FileCodeToGenericMask(filePart), scratch);
        std::string dirText = DirPartText(dirDeny ? kAceTypeDenied : kAceTypeAllowed,
                                          DirCodeToMask(dirPart), scratch);
        MergeEntry(m_entries, name, dirText, fileText, dirPart, filePart);
    } else {
        std::string dirText;
        std::string fileText = FilePartText(fileAce.type, fileAce.mask, scratch);
        MergeEntry(m_entries, name, dirText, fileText, 0, filePart);
    }
    return ERROR_SUCCESS;
}

DWORD AclObject::SetAccountPrinterRights(const std::string& name, DWORD code) {
    // A code that names no level has no ACEs; refusing it keeps the printer as it was.
    const auto level = PrinterLevelAces(code);
    if (!level) return ERROR_INVALID_PARAMETER;
    try {
        LocalAcl acl;
        const DWORD err = GrantAces(m_strPrinter, SE_PRINTER, DaclObject::Printer, name, acl,
                                    [&](AceList& aces, const std::vector<BYTE>& sid) {
                                        DaclSetPrinterRights(aces, sid, code);
                                    });
        if (err != ERROR_SUCCESS) return err;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    MergePrinterEntry(m_entries, name, level->type, level->printerMask, level->docMask);
    return ERROR_SUCCESS;
}

DWORD AclObject::RemoveAccountAces(const std::string& name) {
    const std::string& object = m_bPrinter ? m_strPrinter : m_strPath;
    const SE_OBJECT_TYPE type = m_bPrinter ? SE_PRINTER : SE_FILE_OBJECT;
    m_written.reset(nullptr);
    try {
        std::vector<BYTE> sid;
        DWORD err = ResolveAccount(name, Resolve::ToRemove, sid);
        if (err != ERROR_SUCCESS) return err;
        SecurityRead read;
        err = ReadDacl(object, type, read, true);
        if (err != ERROR_SUCCESS) return err;
        // No list: everyone has full control, and there is no entry to take away.
        if (!read.dacl) return ERROR_SUCCESS;

        ACL_SIZE_INFORMATION info{};
        if (!GetAclInformation(read.dacl, &info, sizeof info, AclSizeInformation)) {
            ShowAclInfoFailure();
            return 1;
        }
        AceList aces;
        err = ReadAces(read.dacl, aces);
        if (err != ERROR_SUCCESS) return err;
        DaclRemoveAccount(aces, sid);

        LocalAcl acl;
        err = WriteAces(object, type, aces, read.dacl->AclRevision, acl, read);
        if (err == ERROR_SUCCESS && !m_bPrinter) m_written.reset(acl.release());
        return err;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
