// Clearing memory that held message or state bytes, with a write the
// compiler may not drop as dead.
#ifndef QUILO_LIBQUILO_WIPE_H
#define QUILO_LIBQUILO_WIPE_H

#include <stddef.h>
#include <string.h>

namespace quilo {

inline void wipe(void *p, size_t n) { explicit_bzero(p, n); }

}  // namespace quilo

#endif  // QUILO_LIBQUILO_WIPE_H
