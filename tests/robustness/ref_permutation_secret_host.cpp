// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The known positive of the secret-independence check: the reference
// permutation looks its S-box up with state bytes, so with the state marked
// undefined memcheck must report a secret-dependent address ("Use of
// uninitialised value of size 8"). The reference CryptHash hides this from
// the check: it copies the message bit by bit behind a branch, which memcheck
// reports first, and the padded copy it makes is then all defined.
//
//   valgrind -q ref_permutation_secret_host
//
// Exits 0 when the permutation drew memcheck errors and still computed the
// same state as on defined data.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <valgrind/memcheck.h>

#include "quilo_ref_internal.h"

int main() {
    if (!RUNNING_ON_VALGRIND) {
        fprintf(stderr, "this check must run under valgrind's memcheck\n");
        return 2;
    }
    uint64_t plain[QUILO_STATE_WORDS], secret[QUILO_STATE_WORDS];
    for (int i = 0; i < QUILO_STATE_WORDS; ++i) {
        plain[i] = 0x0123456789ABCDEFull * static_cast<uint64_t>(i + 1);
    }
    memcpy(secret, plain, sizeof plain);
    quilo_p40(plain);

    VALGRIND_MAKE_MEM_UNDEFINED(secret, sizeof secret);
    const unsigned before = VALGRIND_COUNT_ERRORS;
    quilo_p40(secret);
    const unsigned errors = VALGRIND_COUNT_ERRORS - before;
    VALGRIND_MAKE_MEM_DEFINED(secret, sizeof secret);

    const bool same = memcmp(plain, secret, sizeof plain) == 0;
    printf("reference permutation on a secret state: %u memcheck errors, %s result\n", errors,
           same ? "the same" : "a different");
    return errors != 0 && same ? 0 : 1;
}
