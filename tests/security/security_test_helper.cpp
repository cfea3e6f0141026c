// A second program on the test's machine directory, so that tests can see what another process
// reads and what it changes:
//   security_test_helper readsd NTPATH     prints the descriptor's bytes in hex, or "error N"
//   security_test_helper adduser NAME      adds a user to the local computer
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/accounts.h"
#include "win/kernel.h"
#include "win/security.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string command = argv[1];
    if (command == "readsd") {
        PSECURITY_DESCRIPTOR sd = nullptr;
        DWORD error = GetNamedSecurityInfoA(
            argv[2], SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            nullptr, nullptr, nullptr, nullptr, &sd);
        if (error != ERROR_SUCCESS) {
            std::printf("error %u\n", error);
            return 0;
        }
        const unsigned char* bytes = static_cast<const unsigned char*>(sd);
        for (DWORD i = 0; i < GetSecurityDescriptorLength(sd); ++i) std::printf("%02x", bytes[i]);
        std::printf("\n");
        LocalFree(sd);
        return 0;
    }
    if (command == "adduser") {
        machine::User user;
        user.name = argv[2];
        machine::Status status =
            machine::AddUser(machine::AccountRealm(machine::LocalComputer()), user, std::nullopt);
        return status == machine::Status::ok ? 0 : 1;
    }
    return 2;
}
