// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Two quilosum programs side by side in one run, for example the installed
// Debian package's against this build's (libquilo_compare does the same
// for two builds of the library):
//
//   quilosum_compare QUILOSUM_A QUILOSUM_B [MIB]
//
// Each hashes one file of MIB mebibytes (1 by default), the two programs'
// runs interleaved (A B, B A, ...) so that a load on the machine falls on
// both; the result is the median of the per-pair ratios B / A of the wall
// time, which is what a user waits for.
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char **environ;

namespace {

constexpr int kPairs = 101;

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds for one run of `quilosum FILE`, its output discarded.
double time_run(const char *quilosum, const char *file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(quilosum), const_cast<char *>(file), nullptr};
    const double t0 = now_seconds();
    pid_t pid;
    if (posix_spawn(&pid, quilosum, &actions, nullptr, argv, environ) != 0) {
        fprintf(stderr, "quilosum_compare: cannot run %s\n", quilosum);
        exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = now_seconds() - t0;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "quilosum_compare: %s failed\n", quilosum);
        exit(1);
    }
    return t;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        fputs("usage: quilosum_compare QUILOSUM_A QUILOSUM_B [MIB]\n", stderr);
        return 2;
    }
    const size_t bytes = (argc == 4 ? strtoull(argv[3], nullptr, 10) : 1) << 20;
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    char file[] = "/tmp/quilosum_compare_XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
        perror("quilosum_compare: temporary file");
        return 1;
    }
    close(fd);

    std::vector<double> ta, tb, ratio;
    for (int i = 0; i < kPairs; ++i) {
        double a, b;
        if (i % 2 == 0) {
            a = time_run(argv[1], file);
            b = time_run(argv[2], file);
        } else {
            b = time_run(argv[2], file);
            a = time_run(argv[1], file);
        }
        ta.push_back(a);
        tb.push_back(b);
        ratio.push_back(b / a);
    }
    unlink(file);
    printf("quilosum on %zu MiB: A %s %.3f ms, B %s %.3f ms (medians); B/A: median of %d ratios %.3f\n",
           bytes >> 20, argv[1], 1e3 * median(ta), argv[2], 1e3 * median(tb), kPairs, median(ratio));
    return 0;
}
