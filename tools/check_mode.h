// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// --check: verifying the digests listed in check files.
#ifndef QUILOSUM_CHECK_MODE_H
#define QUILOSUM_CHECK_MODE_H

#include "libraries.h"
#include "options.h"

namespace quilosum {

// Verifies every list in opts.files (standard input when there is none),
// hashing with `lib`'s CryptHash, or streaming through libquilo when null.
// Returns the exit status: 0 only when every listed file was read and
// matched, and no list failed for any other reason.
int check_lists(const HashLibrary *lib, const Options &opts);

}  // namespace quilosum

#endif  // QUILOSUM_CHECK_MODE_H
