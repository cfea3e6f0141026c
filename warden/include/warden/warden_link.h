// WardenLink: what the dialogs read of the Warden window and of its account lists.
//
// The dialogs are created once at start-up, after the Warden window, and take what they need of
// it through this interface rather than through the window itself: the computer name and
// "\\" + that name (the globals LocalComputerName and LocalServerName), the item image list
// imgItemIcons, and the account-list routines AddBuiltins, FillAccountList and AddDescriptions.
// Unless another link is installed, WardenLink is the Warden window's own (its globals,
// frmAppWarden's imgItemIcons, the FileUtils routines). SetWardenLink installs another one (tests
// do, to run the dialogs without the window); the caller keeps it alive while it is installed,
// and SetWardenLink(nullptr) goes back to the window's.
#pragma once

#include <string>

#include "rtl/string_list.h"

class TImageList;
class TListBox;

class IWardenLink {
  public:
    virtual ~IWardenLink() = default;
    virtual std::string ComputerName() const = 0;  // LocalComputerName
    virtual std::string ServerName() const = 0;    // LocalServerName
    virtual TImageList* ItemIcons() const = 0;     // imgItemIcons; may be null
    // Appends the well-known accounts to List as "name" TAB "description", each with a new
    // TNodeInfo record of its kind as the line's object; the receiver owns the records.
    virtual void AddBuiltins(TStringList& List) = 0;
    // Appends the groups (Groups) or users of Server to Box through Roster and gives each new line
    // a TNodeInfo record of its kind (11 or 12, 13); a failure is shown by the routine.
    virtual void FillAccountList(TListBox* Box, const std::string& Server, bool Groups) = 0;
    // Appends TAB and the account's comment to every line of Box that has no TAB yet.
    virtual void AddDescriptions(TListBox* Box, const std::string& Server) = 0;
};

void SetWardenLink(IWardenLink* Link);
// The installed link, or the Warden window's.
IWardenLink& WardenLink();
