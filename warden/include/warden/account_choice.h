// AccountChoice: the rules of the account picker, without widgets.
//
// The picker lists account lines ("name" TAB "description", each with a node kind: 10 and 14
// well-known accounts, 11 global groups, 12 local groups, 13 users), lets the user collect chosen
// accounts (name, domain column, kind) and a permission from eight boxes. These functions decide
// which lines show, how the domain list is completed, what a chosen account's domain column is,
// how chosen accounts sort and deduplicate, how the permission boxes follow each other, and what
// the dialog hands back. They own nothing and cannot fail.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/perms_convert.h"

constexpr int nkEveryone = 10;
constexpr int nkGlobalGroup = 11;
constexpr int nkLocalGroup = 12;
constexpr int nkUser = 13;
constexpr int nkWellKnown = 14;

bool IsWellKnownKind(int Kind);
// Whether a line of that kind shows under the three display boxes.
bool KindShown(int Kind, bool Builtins, bool Groups, bool Users);

// The text of the domain box after its last backslash ("\\PC1" gives "PC1", "CORP" stays).
std::string DomainPart(const std::string& DomainText);
// The account name of a line: its text before the first TAB.
std::string LineName(const std::string& Line);

// Puts LocalServerName in place of the first item equal to LocalComputerName (without regard to
// case), or appends it when there is none.
void PlaceLocalServer(std::vector<std::string>& Domains, const std::string& LocalComputerName,
                      const std::string& LocalServerName);
// The index of the first item equal to Domain without regard to case, or -1.
int FindDomain(const std::vector<std::string>& Domains, const std::string& Domain);

// Index of the longest text (by characters, the first of equal lengths) among Texts, or -1.
int LongestIndex(const std::vector<std::string>& Texts);

struct TChosenAccount {
    std::string Name;
    std::string Domain;  // empty for a well-known account
    int Kind = 0;
};

// Adds the account of a line to Chosen unless an item with that name (without regard to case)
// has exactly that domain column. True when it was added.
bool AddChosen(std::vector<TChosenAccount>& Chosen, const std::string& Name, int Kind,
               const std::string& DomainText);
// Ascending order: by name (SortByDomain false), or by domain column then name; both without
// regard to case.
int CompareChosen(const TChosenAccount& A, const TChosenAccount& B, bool SortByDomain);

// The account handed back in single mode: a well-known account by its bare name, any other as
// the domain part, a backslash and the name.
std::string SingleAccountName(const std::string& Line, int Kind, const std::string& DomainText);

// The eight permission boxes, Tag 1 to 8 at index 0 to 7 (Read ... Take Ownership, All, None).
using TPermBoxes = std::array<bool, 8>;

// The access types of the type box in item order.
inline constexpr const char* TypeOfAccessNames[] = {"No Access", "Read", "Change", "Full Control",
                                                  "Special Access"};
constexpr int atNoAccess = 0;
constexpr int atRead = 1;
constexpr int atChange = 2;
constexpr int atFullControl = 3;
constexpr int atSpecial = 4;

// The boxes of an access type (0x80, 0x05, 0x0F, 0x40, 0x3F).
TPermBoxes BoxesOfAccessType(int AccessType);
// After a click on the box of Tag (its new state already in Boxes): the boxes it clears and the
// access type then shown.
int FollowPermClick(int Tag, TPermBoxes& Boxes);
// The permission the boxes give: 0x80 with None, else 0x40 with All, else the sum of the six.
TPermCode RightsOfBoxes(const TPermBoxes& Boxes);
