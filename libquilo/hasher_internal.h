// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Pieces of the hashing layer that the library's own tests reach through the
// static target: a hasher started on a given engine, so one process can run
// every engine side by side.
#ifndef QUILO_LIBQUILO_HASHER_INTERNAL_H
#define QUILO_LIBQUILO_HASHER_INTERNAL_H

#include "engine.h"
#include "quilo_hasher.h"

namespace quilo {

// quilo_hasher_init, on engine `id` instead of the chosen one. The caller
// makes sure the processor runs that engine.
int32_t hasher_init_on(quilo_hasher *h, int32_t hashbitlen, EngineId id);

// quilo_hash, on engine `id`.
int32_t hash_on(EngineId id, int32_t hashbitlen, const void *data, size_t len, uint8_t *digest);

// quilo_hash_many, on engine `id`.
int32_t hash_many_on(EngineId id, int32_t hashbitlen, size_t count, const void *const *data,
                     const size_t *lens, uint8_t *digests);

}  // namespace quilo

#endif  // QUILO_LIBQUILO_HASHER_INTERNAL_H
