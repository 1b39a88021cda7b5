// quilosum: prints the Quilo digest of each file, like sha512sum.
//
//   quilosum [-a 512|768|1024] [FILE|-]...
//
// The hashing library is loaded with dlopen from ../lib beside the
// executable (build and installed tree alike), never from the working
// directory.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "quilo.h"

namespace {

std::string executable_dir() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    path[n] = '\0';
    std::string dir(path);
    return dir.substr(0, dir.rfind('/'));
}

quilo_crypthash_fn load_crypthash(const char *soname) {
    const std::string path = executable_dir() + "/../lib/" + soname;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle == nullptr ? nullptr : reinterpret_cast<quilo_crypthash_fn>(dlsym(handle, "CryptHash"));
}

bool read_all(FILE *f, std::vector<uint8_t> &out) {
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out.insert(out.end(), buf, buf + n);
    }
    return !ferror(f);
}

int usage() {
    fprintf(stderr, "usage: quilosum [-a 512|768|1024] [FILE|-]...\n");
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    int32_t bits = 512;
    int opt;
    while ((opt = getopt(argc, argv, "a:")) != -1) {
        if (opt != 'a') {
            return usage();
        }
        char *end = nullptr;
        const long v = strtol(optarg, &end, 10);
        if (*end != '\0' || (v != 512 && v != 768 && v != 1024)) {
            fprintf(stderr, "quilosum: invalid digest length '%s' (512, 768 or 1024)\n", optarg);
            return 1;
        }
        bits = static_cast<int32_t>(v);
    }

    const quilo_crypthash_fn hash = load_crypthash("libquilo_ref.so.1");
    if (hash == nullptr) {
        fprintf(stderr, "quilosum: cannot load libquilo_ref.so.1 next to the executable\n");
        return 1;
    }

    std::vector<const char *> names(argv + optind, argv + argc);
    if (names.empty()) {
        names.push_back("-");
    }
    int status = 0;
    for (const char *name : names) {
        const bool is_stdin = strcmp(name, "-") == 0;
        FILE *f = is_stdin ? stdin : fopen(name, "rb");
        std::vector<uint8_t> data;
        if (f == nullptr || !read_all(f, data)) {
            fprintf(stderr, "quilosum: %s: %s\n", name, strerror(errno));
            status = 1;
            if (f != nullptr && !is_stdin) {
                fclose(f);
            }
            continue;
        }
        if (!is_stdin) {
            fclose(f);
        }
        std::vector<uint8_t> digest(bits / 8);
        const int32_t rc = hash(bits, data.data(), 8 * static_cast<uint64_t>(data.size()), digest.data());
        if (rc != 0) {
            fprintf(stderr, "quilosum: %s: hashing failed (%d)\n", name, rc);
            status = 1;
            continue;
        }
        for (uint8_t b : digest) {
            printf("%02x", b);
        }
        printf("  %s\n", name);
    }
    return status;
}
