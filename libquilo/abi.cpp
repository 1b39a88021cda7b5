// The public types' ABI, checked whenever the library is built. Programs
// built against quilo_hasher.h embed the hasher's size and alignment (on
// their stack, in their structures), so a change of either breaks every
// one of them while libquilo.so.1's symbols stay the same, which the
// symbols file of the Debian package cannot see. Changing them needs a new
// SONAME; update these figures only together with it.
#include "quilo_hasher.h"

static_assert(sizeof(quilo_hasher) == 896, "sizeof(quilo_hasher) is part of libquilo.so.1's ABI");
static_assert(alignof(quilo_hasher) == 64, "alignof(quilo_hasher) is part of libquilo.so.1's ABI");
