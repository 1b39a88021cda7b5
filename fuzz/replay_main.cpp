// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A stand-in for libFuzzer where the target has none (Debian packages no
// libFuzzer runtime for AArch64): runs a fuzz target on every file of the
// given corpus folders, then on random inputs for some seconds.
//
//   <fuzzer> [-seconds=N] [-max_len=N] CORPUS_DIR...
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> read_file(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        exit(1);
    }
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
    }
    fclose(f);
    return bytes;
}

// Each input in a heap block of exactly its size, so that AddressSanitizer
// sees a read past its end, as under libFuzzer.
void run_one(const std::vector<uint8_t> &input) {
    uint8_t *copy = static_cast<uint8_t *>(malloc(input.size() + (input.empty() ? 1 : 0)));
    if (!input.empty()) {
        memcpy(copy, input.data(), input.size());
    }
    LLVMFuzzerTestOneInput(copy, input.size());
    free(copy);
}

size_t replay(const std::string &dir) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        fprintf(stderr, "cannot open %s\n", dir.c_str());
        exit(1);
    }
    size_t count = 0;
    while (const dirent *e = readdir(d)) {
        if (e->d_name[0] != '.') {
            run_one(read_file(dir + "/" + e->d_name));
            ++count;
        }
    }
    closedir(d);
    return count;
}

}  // namespace

int main(int argc, char **argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    double seconds = 5;
    size_t max_len = 1024;
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "-seconds=", 9) == 0) {
            seconds = atof(argv[i] + 9);
        } else if (strncmp(argv[i], "-max_len=", 9) == 0) {
            max_len = static_cast<size_t>(atol(argv[i] + 9));
        } else {
            replayed += replay(argv[i]);
        }
    }
    // Random inputs: xorshift from a fixed seed, so a failure replays.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    size_t random = 0;
    const clock_t end = clock() + static_cast<clock_t>(seconds * CLOCKS_PER_SEC);
    while (clock() < end) {
        std::vector<uint8_t> input(next() % (max_len + 1));
        for (uint8_t &b : input) {
            b = static_cast<uint8_t>(next());
        }
        run_one(input);
        ++random;
    }
    printf("%s: %zu corpus inputs, %zu random inputs, no failure\n", argv[0], replayed, random);
    return 0;
}
