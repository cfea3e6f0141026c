// A generated tree of files and directories with a descriptor of their own on each, for the
// benchmarks of everything that walks trees (security reads, snapshots, applies).
//
// GenerateTree fills `linux_folder` (the folder a drive letter is mapped to, normally by a
// TempMachine) with folders of `files_per_dir` files each until `files` files exist. It creates
// `account_pool` users on the local computer (named "benchuser0", ...) and gives every file and
// directory a descriptor whose DACL holds `accounts_per_item` of them, chosen in rotation, with a
// mix of allow and deny and (on directories) inheritable ACEs. Everything is written through the
// platform's own calls, so the tree is exactly what the programs would see. Throws
// std::runtime_error when a file cannot be made or a descriptor cannot be written.
#pragma once

#include <string>
#include <vector>

namespace benchtree {

struct TreeShape {
    int files = 10000;
    int files_per_dir = 100;
    int accounts_per_item = 5;
    int account_pool = 50;
    // False: only the directories get descriptors, the files inherit theirs (as most files on a
    // real volume do).
    bool file_descriptors = true;
};

struct GeneratedTree {
    std::vector<std::string> files;        // NT paths
    std::vector<std::string> directories;  // NT paths, the drive root excluded
    std::vector<std::string> accounts;     // "COMPUTER\benchuserN"
};

// `drive` is the letter `linux_folder` is mapped to.
GeneratedTree GenerateTree(char drive, const std::string& linux_folder,
                           const TreeShape& shape = {});

}  // namespace benchtree
