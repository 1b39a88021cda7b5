// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Names and error codes as they appear in diagnostics.
#ifndef QUILOSUM_QUOTE_H
#define QUILOSUM_QUOTE_H

#include <string>

namespace quilosum {

// A file name as sha512sum shows it in a message on standard error: as it
// is when every character is safe, otherwise in shell quotes, with control
// and invalid bytes written as $'\n' or $'\303', so that a name can neither
// split a message nor send escape sequences to a terminal. A colon asks for
// quotes too, since it would blur the "NAME: reason" form. Printable
// characters of the locale's encoding are kept as they are (LC_CTYPE).
std::string quote_name(const std::string &name);

// strerror's text without its shared buffer, for use on any thread.
std::string error_text(int err);

}  // namespace quilosum

#endif  // QUILOSUM_QUOTE_H
