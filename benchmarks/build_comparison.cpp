// Two builds of libquilo and quilosum side by side, in one run: for example
// the installed Debian packages against this source build.
//
//   quilo_build_comparison LIBQUILO_A QUILOSUM_A LIBQUILO_B QUILOSUM_B
//
// quilo_hash over 1 MiB through each library (both loaded in this process),
// and each quilosum on a 1 MiB file, the two sides' repetitions
// interleaved (A B, B A, ...) so that a load on the machine falls on both;
// the result is the median of the per-pair ratios B / A of the time.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

namespace {

using HashFn = int32_t (*)(int32_t, const void *, size_t, uint8_t *);
using EngineFn = const char *(*)(void);

constexpr size_t kMessageBytes = size_t{1} << 20;
// Short samples in many pairs: on a loaded machine a sample that a
// preemption hits is an outlier the median passes over.
constexpr int kHashPairs = 401;
constexpr int kCommandPairs = 101;

double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Library {
    HashFn hash;
    EngineFn engine;
};

Library load(const char *path) {
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        fprintf(stderr, "quilo_build_comparison: %s\n", dlerror());
        exit(1);
    }
    Library lib{reinterpret_cast<HashFn>(dlsym(h, "quilo_hash")), reinterpret_cast<EngineFn>(dlsym(h, "quilo_engine"))};
    if (lib.hash == nullptr || lib.engine == nullptr) {
        fprintf(stderr, "quilo_build_comparison: %s is not libquilo\n", path);
        exit(1);
    }
    return lib;
}

// Seconds for `calls` hashes of the message.
double time_hash(const Library &lib, const std::vector<uint8_t> &msg, int calls) {
    uint8_t digest[64];
    const double t0 = now_seconds();
    for (int i = 0; i < calls; ++i) {
        lib.hash(512, msg.data(), msg.size(), digest);
    }
    return now_seconds() - t0;
}

// Seconds for one run of `quilosum FILE`, its output discarded.
double time_command(const char *quilosum, const char *file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(quilosum), const_cast<char *>(file), nullptr};
    const double t0 = now_seconds();
    pid_t pid;
    if (posix_spawn(&pid, quilosum, &actions, nullptr, argv, environ) != 0) {
        fprintf(stderr, "quilo_build_comparison: cannot run %s\n", quilosum);
        exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double t = now_seconds() - t0;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "quilo_build_comparison: %s failed\n", quilosum);
        exit(1);
    }
    return t;
}

// Runs `a` and `b` in interleaved pairs; prints the medians and the median
// of the ratios b / a.
template <typename RunA, typename RunB>
void compare(const char *what, int pairs, RunA a, RunB b) {
    std::vector<double> ta, tb, ratio;
    for (int i = 0; i < pairs; ++i) {
        double x, y;
        if (i % 2 == 0) {
            x = a();
            y = b();
        } else {
            y = b();
            x = a();
        }
        ta.push_back(x);
        tb.push_back(y);
        ratio.push_back(y / x);
    }
    printf("%-24s median A %7.3f ms, B %7.3f ms; B/A: median of %d ratios %.3f, of the minima %.3f\n", what,
           1e3 * median(ta), 1e3 * median(tb), pairs, median(ratio),
           *std::min_element(tb.begin(), tb.end()) / *std::min_element(ta.begin(), ta.end()));
    fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        fputs("usage: quilo_build_comparison LIBQUILO_A QUILOSUM_A LIBQUILO_B QUILOSUM_B\n", stderr);
        return 2;
    }
    const Library a = load(argv[1]), b = load(argv[3]);
    printf("A: %s, %s (engine %s)\nB: %s, %s (engine %s)\n", argv[1], argv[2], a.engine(), argv[3], argv[4],
           b.engine());

    std::vector<uint8_t> msg(kMessageBytes);
    for (size_t i = 0; i < msg.size(); ++i) {
        msg[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    compare("quilo_hash, 1 MiB", kHashPairs, [&] { return time_hash(a, msg, 1); }, [&] { return time_hash(b, msg, 1); });

    char file[] = "/tmp/quilo_build_comparison_XXXXXX";
    const int fd = mkstemp(file);
    if (fd < 0 || write(fd, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size())) {
        perror("quilo_build_comparison: temporary file");
        return 1;
    }
    close(fd);
    compare("quilosum FILE (1 MiB)", kCommandPairs, [&] { return time_command(argv[2], file); },
            [&] { return time_command(argv[4], file); });
    unlink(file);
    return 0;
}
