// What every file quilo_kat_gen writes shares: the opening lines naming the
// file and the algorithm, and bytes as upper-case hex.
#ifndef QUILO_TOOLS_KAT_OUTPUT_H
#define QUILO_TOOLS_KAT_OUTPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

inline void put_hex(FILE *out, const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        fprintf(out, "%02X", bytes[i]);
    }
}

inline void put_file_title(FILE *out, const std::string &name, int hashbitlen) {
    fprintf(out, "# %s\n# Algorithm: Quilo-%d (rate %d bits)\n", name.c_str(), hashbitlen, 2560 - 2 * hashbitlen);
}

#endif  // QUILO_TOOLS_KAT_OUTPUT_H
