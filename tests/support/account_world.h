// AccountWorld: a small account directory for tests of the network-management layer and of the
// libraries above it, built in a fresh machine (TempMachine) through the machine API.
//
//   domain CORP, controller CORPDC: users alice and bob, global group Staff {alice, bob}
//   domain PARTNER, controller PARTDC; CORP trusts PARTNER
//   the local computer: a member of CORP (or, with Joined::no, of no domain), and a local group
//   Auditors holding CORP\alice, CORP\Staff and Everyone, in that order
//
// Failures of the set-up throw std::runtime_error, so a test never runs on half a world.
#pragma once

#include <stdexcept>
#include <string>

#include "machine/accounts.h"
#include "support/temp_machine.h"

class AccountWorld {
public:
    enum class Joined { yes, no };

    explicit AccountWorld(Joined joined = Joined::yes) {
        Check(machine::CreateDomain("CORP", "CORPDC", &corp), "CORP");
        Check(machine::CreateDomain("PARTNER", "PARTDC", &partner), "PARTNER");
        Check(machine::AddTrust("CORP", "PARTNER"), "trust");
        local = machine::LocalComputer();
        if (joined == Joined::yes) {
            Check(machine::JoinDomain(local.id, "CORP"), "join");
            local = machine::LocalComputer();
        }
        AddUser(corp.id, "alice");
        AddUser(corp.id, "bob");
        Check(machine::AddGroup(corp.id, machine::GroupKind::global, "Staff", "The staff"),
              "Staff");
        Check(machine::AddGroupMember(corp.id, "Staff", "alice"), "Staff alice");
        Check(machine::AddGroupMember(corp.id, "Staff", "bob"), "Staff bob");
        Check(machine::AddGroup(local.id, machine::GroupKind::local, "Auditors", "Read the logs"),
              "Auditors");
        for (const char* name : {"alice", "Staff"}) {
            const auto account = machine::FindAccountByName("CORP", name);
            if (!account) throw std::runtime_error(std::string("no account ") + name);
            Check(machine::AddLocalMember(local.id, "Auditors", account->sid), name);
        }
        Check(machine::AddLocalMember(local.id, "Auditors", "S-1-1-0"), "Everyone");
    }

    static void AddUser(machine::RealmId realm, const std::string& name) {
        machine::User user;
        user.name = name;
        Check(machine::AddUser(realm, user, std::nullopt), name.c_str());
    }

    static void Check(machine::Status status, const char* what) {
        if (status != machine::Status::ok)
            throw std::runtime_error(std::string("account world: ") + what + ": " +
                                     machine::StatusText(status));
    }

    // "\\" + the local computer's name.
    std::string local_server() const { return "\\\\" + local.name; }

    TempMachine temp;  // first member: the machine exists before anything is built in it
    machine::Domain corp;
    machine::Domain partner;
    machine::Computer local;
    const std::string dc = "\\\\CORPDC";
};
