// snapshot_replay RECORDING: writes the descriptors a pass wrote, in its order, with nothing
// else around them (no reads, no checks), one setxattr each: the floor of that pass.
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "recording.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: snapshot_replay RECORDING\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "snapshot_replay: cannot read %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    std::setvbuf(in, nullptr, _IOFBF, 1 << 20);
    std::string path;
    std::vector<unsigned char> value;
    while (recording::Read(in, path, value)) {
        if (setxattr(path.c_str(), recording::kAttribute, value.data(), value.size(), 0) != 0) {
            std::fprintf(stderr, "snapshot_replay: %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::fclose(in);
    return 0;
}
