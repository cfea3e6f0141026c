// ntmachine: the administrator's command for the machine store (computer, drives, domains,
// trusts, accounts). Every command is one transaction: it lands whole or leaves the store as it
// was. Exit 0 on success; otherwise a message on standard error and exit 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/accounts.h"
#include "machine/drives.h"
#include "machine/fold.h"
#include "machine/store.h"

namespace {

constexpr const char* kUsage =
    "usage: ntmachine show\n"
    "       ntmachine drive X: FOLDER\n"
    "       ntmachine drive X: --remove\n"
    "       ntmachine domain NAME CONTROLLER\n"
    "       ntmachine join DOMAIN\n"
    "       ntmachine trust DOMAIN OTHER\n"
    "       ntmachine user SERVER NAME [--password-stdin] [--comment TEXT]\n"
    "       ntmachine group SERVER NAME [--local] [--comment TEXT]\n"
    "       ntmachine member SERVER GROUP ACCOUNT [--local]\n"
    "SERVER is \".\" for the local computer or a computer name.\n";

// A refusal with the message the user sees.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A mistake in the command line itself. It is kept apart from Failure because main prints the
// usage text after its message.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns a refused operation into an exception. Inside a command this leaves the block before
// commit, so the transaction is dropped.
void Check(machine::Status status, const std::string& what) {
    if (status != machine::Status::ok)
        throw Failure(what + ": " + machine::StatusText(status));
}

// Options after the positional arguments.
struct Options {
    std::vector<std::string> positional;
    bool password_stdin = false;
    bool local = false;
    bool remove = false;
    // Optional, so that a comment left out differs from an empty one.
    std::optional<std::string> comment;
};

Options Parse(int argc, char** argv, int first, bool allow_password, bool allow_local,
              bool allow_comment, bool allow_remove) {
    // The allow flags name the options this command takes; one it does not take is reported as
    // unknown. Options and positional arguments may be mixed in any order.
    Options o;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--password-stdin" && allow_password) {
            o.password_stdin = true;
        } else if (a == "--local" && allow_local) {
            o.local = true;
        } else if (a == "--remove" && allow_remove) {
            o.remove = true;
        } else if (a == "--comment" && allow_comment) {
            // The next argument is taken as the text whatever it looks like, even "--local". Given
            // twice, the last text stays.
            if (i + 1 >= argc) throw Usage("--comment needs a text");
            o.comment = argv[++i];
        } else if (a.size() > 1 && a.substr(0, 2) == "--") {
            // Two dashes make an option, so no positional argument can start with them; a single
            // dash is let through.
            throw Usage("unknown option " + a);
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

void Expect(const Options& o, std::size_t count) {
    if (o.positional.size() != count) throw Usage("wrong number of arguments");
}

machine::Computer Server(const std::string& name) {
    if (name == ".") return machine::LocalComputer();
    auto c = machine::FindComputer(name);
    if (!c) throw Failure("no computer named " + name);
    return *c;
}

// Wipes a secret before its memory is given back.
void Wipe(std::string& s) {
    // Writing through volatile keeps the compiler from dropping stores to memory that nobody reads
    // again.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// Takes one line, up to a newline or the end of input. "abc" followed by CR and LF gives "abc"; an
// empty line gives an empty password, which is not the same as none.
std::string ReadPassword() {
    std::string line;
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

char DriveLetter(const std::string& arg) {
    // The casts matter: the character functions are undefined for negative char values. "t:" gives
    // 'T', while "T" and "T:\" are refused.
    if (arg.size() != 2 || arg[1] != ':' || !std::isalpha(static_cast<unsigned char>(arg[0])))
        throw Usage("a drive is a letter and a colon, such as T:");
    return static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
}

std::string DomainOfComputer(const machine::Computer& c) {
    // Empty both for a computer outside any domain and for a domain id that finds nothing.
    if (!c.domain) return "";
    if (auto d = machine::DomainById(*c.domain)) return d->name;
    return "";
}

int Show() {
    const machine::Computer local = machine::LocalComputer();
    std::string role = "workgroup";
    if (local.domain) {
        role = (local.is_controller ? "controller of " : "member of ") + DomainOfComputer(local);
    }
    std::printf("Computer: %s  %s  (%s)\n", local.name.c_str(), local.sid.c_str(), role.c_str());
    std::printf("Drives:\n");
    for (const auto& [letter, folder] : machine::Drives())
        std::printf("  %c: %s\n", letter, folder.c_str());
    std::printf("Domains:\n");
    // Fetched once, so the domain and trust sections speak of the same list.
    const auto domains = machine::Domains();
    for (const auto& d : domains) {
        // A controller that cannot be found is shown as "?" and the listing goes on.
        auto dc = machine::ComputerById(d.controller);
        std::printf("  %s  %s  controller \\\\%s\n", d.name.c_str(), d.sid.c_str(),
                    dc ? dc->name.c_str() : "?");
    }
    std::printf("Trusts:\n");
    for (const auto& d : domains)
        for (const auto& other : machine::TrustedDomains(d.name))
            std::printf("  %s trusts %s\n", d.name.c_str(), other.c_str());
    // A listing that did not reach its reader is a failure, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Failure(std::string("cannot write the listing: ") + std::strerror(errno));
    return 0;
}

// Accounts that exist on every computer without being in the directory.
struct WellKnown {
    const char* domain;
    const char* name;
    const char* sid;
};
// AccountSid searches this table before the directory, so a bare "system" means the entry here. An
// entry with an empty domain matches only when no domain is given.
constexpr WellKnown kWellKnown[] = {
    {"", "Everyone", "S-1-1-0"},
    {"", "CREATOR OWNER", "S-1-3-0"},
    {"NT AUTHORITY", "NETWORK", "S-1-5-2"},
    {"NT AUTHORITY", "INTERACTIVE", "S-1-5-4"},
    {"NT AUTHORITY", "SYSTEM", "S-1-5-18"},
};

// The SID of an account given as "DOMAIN\name", "name" or "S-1-...".
std::string AccountSid(const std::string& account) {
    // Anything longer than the prefix itself is taken as a SID and not looked up; "s-1-5-18" comes
    // back as "S-1-5-18".
    if (account.size() > 4 && machine::EqualNoCase(account.substr(0, 4), "S-1-")) {
        std::string sid = account;
        sid[0] = 'S';
        return sid;
    }
    std::string domain, name = account;
    // Cut at the last backslash: "NT AUTHORITY\SYSTEM" gives the domain "NT AUTHORITY" and the
    // name "SYSTEM". Without one the domain stays empty.
    if (auto cut = account.rfind('\\'); cut != std::string::npos) {
        domain = account.substr(0, cut);
        name = account.substr(cut + 1);
    }
    for (const auto& w : kWellKnown) {
        if (machine::EqualNoCase(name, w.name) &&
            (domain.empty() || machine::EqualNoCase(domain, w.domain)))
            return w.sid;
    }
    auto a = machine::FindAccountByName(domain, name);
    // An entry that stands for a domain itself is refused with the same message as a missing name.
    if (!a || a->kind == machine::AccountKind::domain) throw Failure("no account named " + account);
    return a->sid;
}

// Each command checks the shape of its arguments first. Those that change the store then open a
// transaction, do the work and commit last; any throw on the way skips the commit. Success returns
// 0, and failure leaves as an exception for main.
int Run(int argc, char** argv) {
    if (argc < 2) throw Usage("no command");
    const std::string cmd = argv[1];

    if (cmd == "show") {
        Expect(Parse(argc, argv, 2, false, false, false, false), 0);
        return Show();
    }
    if (cmd == "drive") {
        Options o = Parse(argc, argv, 2, false, false, false, true);
        if (o.remove) {
            Expect(o, 1);
            const char letter = DriveLetter(o.positional[0]);
            machine::Transaction tx;
            // False means there was no such mapping; the throw leaves before the commit.
            if (!machine::UnmapDrive(letter))
                throw Failure(std::string("drive ") + letter + ": is not mapped");
            tx.commit();
            return 0;
        }
        Expect(o, 2);
        const char letter = DriveLetter(o.positional[0]);
        // The mapping is stored as an absolute path without symbolic links, so it does not depend
        // on where the command was run: "../data" from /srv/app becomes /srv/data. A folder that
        // does not exist fails here.
        char resolved[PATH_MAX];
        if (!realpath(o.positional[1].c_str(), resolved))
            throw Failure(o.positional[1] + ": " + std::strerror(errno));
        struct stat sb{};
        if (stat(resolved, &sb) != 0 || !S_ISDIR(sb.st_mode))
            throw Failure(o.positional[1] + ": not a directory");
        machine::Transaction tx;
        machine::MapDrive(letter, resolved);
        tx.commit();
        return 0;
    }
    if (cmd == "domain") {
        Options o = Parse(argc, argv, 2, false, false, false, false);
        Expect(o, 2);
        std::string controller = o.positional[1];
        // CreateDomain is given the controller by name, so "." is replaced first.
        if (controller == ".") controller = machine::LocalComputer().name;
        machine::Transaction tx;
        Check(machine::CreateDomain(o.positional[0], controller), "domain " + o.positional[0]);
        tx.commit();
        return 0;
    }
    if (cmd == "join") {
        Options o = Parse(argc, argv, 2, false, false, false, false);
        Expect(o, 1);
        machine::Transaction tx;
        // Only the computer running the command can be joined; there is no argument for another.
        Check(machine::JoinDomain(machine::LocalComputer().id, o.positional[0]),
              "join " + o.positional[0]);
        tx.commit();
        return 0;
    }
    if (cmd == "trust") {
        Options o = Parse(argc, argv, 2, false, false, false, false);
        Expect(o, 2);
        machine::Transaction tx;
        // The order carries the direction: the first domain trusts the second, not the reverse.
        Check(machine::AddTrust(o.positional[0], o.positional[1]),
              o.positional[0] + " trusts " + o.positional[1]);
        tx.commit();
        return 0;
    }
    if (cmd == "user") {
        Options o = Parse(argc, argv, 2, true, false, true, false);
        Expect(o, 2);
        std::optional<std::string> password;
        // Read before the transaction opens, so that none is held while waiting for input. Without
        // the switch the password stays unset.
        if (o.password_stdin) password = ReadPassword();
        try {
            machine::Transaction tx;
            const machine::Computer server = Server(o.positional[0]);
            machine::User u;
            u.name = o.positional[1];
            if (o.comment) u.comment = *o.comment;
            Check(machine::AddUser(machine::AccountRealm(server), u, password),
                  "user " + o.positional[1]);
            tx.commit();
        } catch (...) {
            // Wiped on failure as on success; the bare throw passes the same exception on to main.
            if (password) Wipe(*password);
            throw;
        }
        if (password) Wipe(*password);
        return 0;
    }
    if (cmd == "group") {
        Options o = Parse(argc, argv, 2, false, true, true, false);
        Expect(o, 2);
        machine::Transaction tx;
        const machine::Computer server = Server(o.positional[0]);
        Check(machine::AddGroup(machine::AccountRealm(server),
                                o.local ? machine::GroupKind::local : machine::GroupKind::global,
                                o.positional[1], o.comment.value_or("")),
              "group " + o.positional[1]);
        tx.commit();
        return 0;
    }
    if (cmd == "member") {
        Options o = Parse(argc, argv, 2, false, true, false, false);
        Expect(o, 3);
        machine::Transaction tx;
        const machine::Computer server = Server(o.positional[0]);
        const machine::RealmId realm = machine::AccountRealm(server);
        const std::string& group = o.positional[1];
        const std::string& account = o.positional[2];
        if (o.local) {
            // Local groups take members by SID, so well-known accounts and accounts of other
            // domains can be named.
            Check(machine::AddLocalMember(realm, group, AccountSid(account)),
                  account + " in " + group);
        } else {
            // Members of a global group are users of its own domain.
            std::string user = account;
            if (auto cut = account.rfind('\\'); cut != std::string::npos) {
                auto a = machine::FindAccountByName(account.substr(0, cut), account.substr(cut + 1));
                // The domain part may be dropped only after this check. Otherwise "OTHER\ann"
                // would add the ann of the group's own domain. A name without a backslash goes
                // straight to AddGroupMember.
                if (!a || a->realm != realm || a->kind != machine::AccountKind::user)
                    throw Failure(account + " is not a user of the group's domain");
                user = account.substr(cut + 1);
            }
            Check(machine::AddGroupMember(realm, group, user), account + " in " + group);
        }
        tx.commit();
        return 0;
    }
    throw Usage("unknown command " + cmd);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const Usage& e) {
        std::fprintf(stderr, "ntmachine: %s\n%s", e.what(), kUsage);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ntmachine: %s\n", e.what());
    }
    return 1;
}
