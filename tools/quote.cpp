// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "quote.h"

#include <ctype.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

namespace quilosum {
namespace {

// One character of a name: `len` bytes, printable in the locale or not.
struct Char {
    size_t len;
    bool printable;
};

Char next_char(const std::string &s, size_t i, mbstate_t &state) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        return {1, isprint(c) != 0};
    }
    wchar_t w;
    const size_t n = mbrtowc(&w, s.data() + i, s.size() - i, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
        // An invalid or cut-off sequence: its first byte stands alone.
        state = mbstate_t{};
        return {1, false};
    }
    return {n, iswprint(static_cast<wint_t>(w)) != 0};
}

// Characters that never need quotes, wherever they stand.
bool always_safe(unsigned char c) {
    return isalnum(c) || strchr("%+,-./_]", c) != nullptr;
}

// Whether every character of `name` passes: an ASCII one if
// `ascii_ok(c, i)` says so, any other if it is printable in the locale.
template <typename AsciiOk>
bool every_char(const std::string &name, AsciiOk ascii_ok) {
    mbstate_t state{};
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            if (!ascii_ok(c, i)) {
                return false;
            }
            ++i;
            continue;
        }
        const Char ch = next_char(name, i, state);
        if (!ch.printable) {
            return false;
        }
        i += ch.len;
    }
    return true;
}

// Whether `name` can be shown bare.
bool shows_bare(const std::string &name) {
    return !name.empty() && every_char(name, [&](unsigned char c, size_t i) {
        // '#' and '~' matter only first, braces only alone; any other
        // printable ASCII character that is not special to a shell is fine
        // ('@' for instance).
        if (always_safe(c)) {
            return true;
        }
        if (c == '#' || c == '~') {
            return i != 0;
        }
        if (c == '{' || c == '}') {
            return name.size() != 1;
        }
        return isprint(c) && strchr(" !\"$&'()*;<=>?[\\^`|:", c) == nullptr;
    });
}

// Whether a quoted name can go in double quotes instead: it holds a single
// quote, and nothing else that a shell or C would read differently there.
bool double_quotes_suit(const std::string &name) {
    return name.find('\'') != std::string::npos && every_char(name, [&](unsigned char c, size_t i) {
        return always_safe(c) || c == ' ' || c == '\'' || c == ':' || ((c == '#' || c == '~') && i == 0) ||
               ((c == '{' || c == '}') && name.size() == 1) ||
               (isprint(c) && strchr("#~{}!\"$&()*;<=>?[\\^`|", c) == nullptr);
    });
}

char escape_letter(unsigned char c) {
    switch (c) {
    case '\a':
        return 'a';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\v':
        return 'v';
    default:
        return 0;
    }
}

// Single quotes; a run of escaped bytes leaves them for $'...' and comes
// back after it. `in_escape` says whether such a run is open at the start
// and, on return, at the end.
std::string single_quoted(const std::string &name, bool &in_escape) {
    std::string out = "'";
    auto begin_escape = [&] {
        if (!in_escape) {
            out += "'$'";
            in_escape = true;
        }
        out += '\\';
    };
    mbstate_t state{};
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (const char letter = escape_letter(c)) {
            begin_escape();
            out += letter;
            ++i;
            continue;
        }
        const Char ch = c < 0x80 ? Char{1, isprint(c) != 0} : next_char(name, i, state);
        if (!ch.printable) {
            begin_escape();
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
            ++i;
            continue;
        }
        if (c == '\'') {
            out += "'\\'";  // with the quote itself: '\'', which also ends a $'...' run
            in_escape = false;
        } else if (in_escape) {
            out += "''";
            in_escape = false;
        }
        out.append(name, i, ch.len);
        i += ch.len;
    }
    out += '\'';
    return out;
}

}  // namespace

std::string quote_name(const std::string &name) {
    if (shows_bare(name)) {
        return name;
    }
    if (double_quotes_suit(name)) {
        return '"' + name + '"';
    }
    bool in_escape = false;
    if (name.find('\'') != std::string::npos) {
        // sha512sum quotes a name with a single quote in two passes (the
        // first only to see whether double quotes would do) and starts the
        // second with an escape run still open if the first ended in one.
        // Done the same way, the messages stay alike byte for byte.
        single_quoted(name, in_escape);
    }
    return single_quoted(name, in_escape);
}

std::string error_text(int err) {
    char buf[256];
    // The GNU strerror_r returns its text, in `buf` or in static storage.
    return strerror_r(err, buf, sizeof buf);
}

}  // namespace quilosum
