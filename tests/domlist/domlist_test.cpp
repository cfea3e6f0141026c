/*
 * Runs GetTrustedDomains against a simulated account world and checks both its return code and the
 * names it puts into a list window, for a domain member, a domain controller and a computer in no
 * domain.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domlist/domlist.h"
#include "support/account_world.h"
#include "support/list_box.h"

namespace {

using Items = std::vector<std::string>;

TEST(Domlist, AMemberListsItselfItsDomainAndTheDomainsItTrusts) {
    AccountWorld world;
    ListBox combo(winplat::WindowClass::ComboBox);
    EXPECT_EQ(GetTrustedDomains("", 0, combo.hwnd()), 0u);
    EXPECT_EQ(combo.items, (Items{world.local.name, "CORP", "PARTNER"}));
    // The controller of the trusted domain: its own domain, which trusts nobody.
    ListBox list;
    EXPECT_EQ(GetTrustedDomains("\\\\PARTDC", 1, list.hwnd()), 0u);
    EXPECT_EQ(list.items, (Items{"PARTDC", "PARTNER"}));
}

TEST(Domlist, AComputerInNoDomainListsOnlyItself) {
    AccountWorld world(AccountWorld::Joined::no);
    ListBox combo(winplat::WindowClass::ComboBox);
    EXPECT_EQ(GetTrustedDomains("", 0, combo.hwnd()), 0u);
    EXPECT_EQ(combo.items, Items{world.local.name});
    // An unknown server gives a nonzero code and adds nothing, so the one item from the call above
    // remains.
    EXPECT_EQ(GetTrustedDomains("\\\\NOSUCH", 0, combo.hwnd()), 2351u);
    EXPECT_EQ(combo.items.size(), 1u);
}

}  // namespace
