// TempMachine: a fresh, throw-away machine for one test.
//
// Construction makes a temporary folder, points BRACKWELL_MACHINE at a machine directory inside it
// (not yet existing: the first platform call creates and seeds it) and resets the process's
// machine state, so the next platform call opens the new database. MapDrive maps a drive letter to
// a new empty folder beside it and returns that Linux folder. Destruction resets the machine state
// again, restores the previous BRACKWELL_MACHINE and removes the whole temporary folder.
//
//   TEST(Area, Case) {
//       TempMachine m;
//       std::string t = m.MapDrive('T');      // "T:\..." now lands in folder t
//       ...
//   }
//
// One TempMachine at a time per process (the machine state is process-wide). A folder that cannot
// be created throws std::runtime_error.
#pragma once

#include <optional>
#include <string>

class TempMachine {
public:
    TempMachine();
    ~TempMachine();
    TempMachine(const TempMachine&) = delete;
    TempMachine& operator=(const TempMachine&) = delete;

    // The temporary folder holding the machine directory and the drive folders.
    const std::string& root() const { return root_; }
    // The machine directory (BRACKWELL_MACHINE).
    const std::string& dir() const { return dir_; }
    // The database file inside it.
    std::string database() const { return dir_ + "/machine.db"; }

    // Maps the letter to a new empty folder (root()/drive-X, or a numbered one when that exists)
    // and returns the folder.
    std::string MapDrive(char letter);

private:
    std::string root_;
    std::string dir_;
    std::optional<std::string> previous_;
    int folders_ = 0;
};
