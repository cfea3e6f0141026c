// Account lists at domain scale: every user of a domain of 10000 users into a list box (the
// account picker's users list) and every member of a local group of 2000 domain users, both in
// the library's rounds of 1024 and 3072 bytes.
//
//   build/.../bin/roster_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "machine/accounts.h"
#include "machine/store.h"
#include "roster/roster.h"
#include "support/list_box.h"
#include "support/temp_machine.h"

namespace {

constexpr int kUsers = 10000;
constexpr int kMembers = 2000;

struct Domain {
    Domain() {
        machine::Domain corp;
        machine::CreateDomain("CORP", "CORPDC", &corp);
        machine::AddGroup(machine::LocalComputer().id, machine::GroupKind::local, "Readers", "");
        machine::Transaction transaction;
        for (int i = 0; i < kUsers; ++i) {
            machine::User user;
            user.name = "user" + std::to_string(100000 + i);
            machine::User created;
            machine::AddUser(corp.id, user, std::nullopt, &created);
            if (i < kMembers) {
                machine::AddLocalMember(machine::LocalComputer().id, "Readers",
                                        corp.sid + "-" + std::to_string(created.rid));
            }
        }
        transaction.commit();
    }
    TempMachine machine;
};

Domain& TheDomain() {
    static Domain* domain = new Domain;
    return *domain;
}

void BM_GetAllUsers(benchmark::State& state) {
    TheDomain();
    for (auto _ : state) {
        ListBox box;
        if (GetAllUsers("\\\\CORPDC", 1, box.hwnd()) != 0) state.SkipWithError("status");
        if (box.items.size() != kUsers + 2) state.SkipWithError("users missing");
    }
    state.SetItemsProcessed(state.iterations() * (kUsers + 2));
}
BENCHMARK(BM_GetAllUsers)->Unit(benchmark::kMillisecond);

void BM_GetLocalGroupMembers2(benchmark::State& state) {
    TheDomain();
    for (auto _ : state) {
        ListBox box;
        if (GetLocalGroupMembers2("", "Readers", 1, box.hwnd()) != 0) state.SkipWithError("status");
        if (box.items.size() != kMembers) state.SkipWithError("members missing");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_GetLocalGroupMembers2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
