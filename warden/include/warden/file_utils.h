// FileUtils: how the permission manager turns files, directories and accounts into node records,
// and how it reads and writes the entries of one object through the access-list control.
//
// Items get their node kind from their attributes and extension (2/3 directory, 4 program, 5
// library, 6 other file), accounts from the type of their security identifier (10 Everyone,
// 11 global group, 12 local group, 13 user, 14 anything else). Every routine that produces list
// entries attaches a new TNodeInfo (count 0) to each entry; the receiver of the list owns them.
//
// The control is reached through TAclEntries, the six members the routines use; TAccessListEntries
// puts it over the real control (TAccessList) and converts the strings. A failure of the control
// arrives as the control's exception; each routine says which it catches. Message boxes go
// through the forms library's dialog layer. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/acl_lib_tlb.h"
#include "engine/node_info.h"
#include "rtl/string_list.h"
#include "win/security.h"

class TListBox;
class TStringGrid;

// The entries of the object last loaded into the access-list control.
class TAclEntries {
  public:
    virtual ~TAclEntries() = default;
    virtual void SetPathName(const std::string& Path, bool IsDir) = 0;
    virtual int Count() = 0;
    virtual std::string Names(int Index) = 0;
    virtual TRightsCode Rights(int Index) = 0;
    virtual void SetRights(int Index, TRightsCode Value) = 0;
    virtual void AddItem(const std::string& Name, TRightsCode Rights) = 0;
    virtual void DeleteItem(int Index) = 0;
};

// TAclEntries over the hosted control; the control stays the caller's.
class TAccessListEntries final : public TAclEntries {
  public:
    explicit TAccessListEntries(TAccessList& Control) : control_(Control) {}
    void SetPathName(const std::string& Path, bool IsDir) override;
    int Count() override;
    std::string Names(int Index) override;
    TRightsCode Rights(int Index) override;
    void SetRights(int Index, TRightsCode Value) override;
    void AddItem(const std::string& Name, TRightsCode Rights) override;
    void DeleteItem(int Index) override;

  private:
    TAccessList& control_;
};

// ---- item kinds ----------------------------------------------------------------------------

// The extension of a path: from the last "." behind the last "\" or ":", the dot included; empty
// when there is none.
std::string ItemExtension(std::string_view Path);
// The kind rule: Attributes are the item's file attributes, or nothing when they cannot be read
// (an item that vanished is judged by its extension). ForKind: the kind (3 for a directory),
// otherwise the image (2).
std::int32_t ItemKindOf(std::optional<std::uint32_t> Attributes, std::string_view Path,
                        bool ForKind);
// ItemKindOf with the attributes read from the file system now.
std::int32_t ItemKind(std::string_view Path, bool ForKind);

// ---- account kinds and well-known accounts -------------------------------------------------

// The kind rule: Found tells whether the lookup succeeded, Use is the found type, Name the name
// as it was given (the whole name is what must read "Everyone" for kind 10).
std::int32_t AccountKindOf(bool Found, SID_NAME_USE Use, std::string_view Name);
// Looks the name's part after its last "\" or ":" up on the local computer.
std::int32_t AccountKind(std::string_view Name);

struct TBuiltinAccount {
    std::uint8_t Authority;  // the last byte of the six-byte identifier authority
    std::uint32_t SubAuthority;
    const char* Description;
};
inline constexpr TBuiltinAccount BuiltinAccounts[5] = {
    {1, 0, "All Users"},
    {3, 0, "The user who creates this object"},
    {5, 2, "Users accessing this object remotely"},
    {5, 4, "Users accessing this object locally"},
    {5, 18, "The operating system"},
};
// The name of a well-known account without its domain; false and an empty name when it has none.
bool WellKnownName(const TBuiltinAccount& Row, std::string& Name);

// ---- account lists -------------------------------------------------------------------------

// Adds the groups (Groups) or users of Server to the list box through Roster and gives every
// entry without a record a new one of the new entries' kind: local groups (12) when Server is
// LocalServer exactly, global groups (11) for any other server, users 13. A failure shows
// "Unable to get information from SAM on :- " + Server and gives no records.
void FillAccountList(TListBox& List, const std::string& Server, bool Groups,
                     std::string_view LocalServer);
// Appends the well-known accounts that exist here: name, TAB, description, with a record.
void AddBuiltins(TStringList& List);
// Appends TAB and the account's comment from Server to every entry that has no TAB yet; kinds
// 11, 12 and 13 are asked, others are left alone, and so is an entry whose account is not found.
void AddDescriptions(TStringList& List, const std::string& Server);
void AddDescriptions(TListBox& List, const std::string& Server);

// ---- one directory, one object ----------------------------------------------------------------

// Appends the subdirectories and the files of Directory (no trailing "\"; hidden and system
// items included, "." and ".." not) as bare names with records.
void ListDirItems(TStringList& Dirs, TStringList& Files, const std::string& Directory);
// Appends one entry per account of the object with its kind and rights. A load that fails shows
// "This file system does not support security." and the entries the control then holds are read.
void ReadAcl(TStringList& List, TAclEntries& Control, const std::string& Path, bool IsDir);
void ReadAcl(TStringList& List, TAccessList& Control, const std::string& Path, bool IsDir);

// Writes the rights of grid row Row to the entry named like the row's key, loading the object of
// ItemRow first when it is not LastItemRow (a failure of that load propagates). False when
// setting the rights failed; true also when no entry has that name.
bool WriteRow(TStringGrid& Grid, TAclEntries& Control, int Row, int& ItemRow, int& LastItemRow,
              bool IsDir);

// What the running accounts mode applies, read at the moment of the apply.
struct TModeChoice {
    TRightsCode Rights = 0;          // ModeRights: a TPermCode in the low half
    bool Overwrite = false;          // OverwriteChecked
    std::vector<std::string> Names;  // the lines of lbxNames, in order
};
// Adds (Add) or deletes the entries of the chosen accounts on one object and returns the number
// of entries added, changed or removed. A control failure shows "Unable to change access list."
// and returns the changes made before it; they stay.
int ApplyModeToPath(bool Add, TAclEntries& Control, const std::string& Path, bool IsDir,
                    const TModeChoice& Choice);
