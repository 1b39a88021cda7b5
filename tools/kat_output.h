// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What every file quilo_kat_gen writes shares: its creation with the opening
// lines naming the file and the algorithm, and bytes as upper-case hex.
#ifndef QUILO_TOOLS_KAT_OUTPUT_H
#define QUILO_TOOLS_KAT_OUTPUT_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <string>

inline void put_hex(FILE *out, const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        fprintf(out, "%02X", bytes[i]);
    }
}

// Creates dir and its missing parents, as mkdir -p does, so that a fresh
// output folder needs no step of its own; false (reported) on failure.
inline bool make_dirs(const std::string &dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i < dir.size() && dir[i] != '/') {
            continue;
        }
        const std::string part = dir.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            perror(part.c_str());
            return false;
        }
    }
    return true;
}

// Creates dir/name and writes its opening lines; null (reported) on failure.
inline FILE *open_kat_file(const std::string &dir, const std::string &name, int hashbitlen) {
    const std::string path = dir + "/" + name;
    FILE *out = fopen(path.c_str(), "w");
    if (out == nullptr) {
        perror(path.c_str());
        return nullptr;
    }
    fprintf(out, "# %s\n# Algorithm: Quilo-%d (rate %d bits)\n", name.c_str(), hashbitlen, 2560 - 2 * hashbitlen);
    return out;
}

#endif  // QUILO_TOOLS_KAT_OUTPUT_H
