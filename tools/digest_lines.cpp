// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "digest_lines.h"

#include <string.h>

#include "quilo_hasher.h"

namespace quilosum {
namespace {

bool needs_escape(const std::string &name) { return name.find_first_of("\\\n\r") != std::string::npos; }

void write_escaped(FILE *out, const std::string &name) {
    for (const char c : name) {
        switch (c) {
        case '\\':
            fputs("\\\\", out);
            break;
        case '\n':
            fputs("\\n", out);
            break;
        case '\r':
            fputs("\\r", out);
            break;
        default:
            putc(c, out);
        }
    }
}

bool unescape(const std::string &in, std::string &out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size()) {
            return false;
        }
        switch (in[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool parse_hex(const std::string &text, std::vector<uint8_t> &bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    bytes.resize(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = hex_value(text[2 * i]);
        const int lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

int32_t bits_for_hex_digits(size_t digits) {
    switch (digits) {
    case 128:
        return 512;
    case 192:
        return 768;
    case 256:
        return 1024;
    default:
        return 0;
    }
}

bool accepted(int32_t bits, int32_t required_bits) {
    return bits != 0 && (required_bits == 0 || bits == required_bits);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the name of a tagged line starts: after "Quilo-BITS", one optional
// space and "(". Sets `bits` (0 for a length that is not Quilo's); npos
// when `s` is no tagged line.
size_t tagged_name_start(const std::string &s, size_t at, int32_t &bits) {
    static const char kPrefix[] = "Quilo-";
    const size_t prefix = strlen(kPrefix);
    if (s.compare(at, prefix, kPrefix) != 0) {
        return std::string::npos;
    }
    size_t i = at + prefix;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
    }
    const std::string length = s.substr(at + prefix, i - at - prefix);
    bits = length == "512" || length == "768" || length == "1024" ? static_cast<int32_t>(std::stoi(length)) : 0;
    if (i < s.size() && s[i] == ' ') {
        ++i;
    }
    return i < s.size() && s[i] == '(' ? i + 1 : std::string::npos;
}

// The end of a tagged line, from its last ')': blanks, '=', blanks and the
// digest. False when it is not that.
bool parse_tag_end(const std::string &s, size_t close, int32_t bits, int32_t required_bits, CheckLine &entry) {
    size_t i = close + 1;
    while (i < s.size() && is_blank(s[i])) {
        ++i;
    }
    if (i == s.size() || s[i] != '=') {
        return false;
    }
    ++i;
    while (i < s.size() && is_blank(s[i])) {
        ++i;
    }
    const std::string hex = s.substr(i);
    if (!accepted(bits, required_bits) || bits_for_hex_digits(hex.size()) != bits) {
        return false;
    }
    entry.hashbitlen = bits;
    return parse_hex(hex, entry.digest);
}

// "Quilo-512 (NAME) = HEX", with the spacing sha512sum accepts: one
// optional space before "(", and any blanks around "="; the name runs to
// the last ')'.
bool parse_tagged(const std::string &s, int32_t required_bits, CheckLine &entry) {
    int32_t bits = 0;
    const size_t start = tagged_name_start(s, 0, bits);
    if (start == std::string::npos) {
        return false;
    }
    const size_t close = s.rfind(')');
    if (close == std::string::npos || close < start || !parse_tag_end(s, close, bits, required_bits, entry)) {
        return false;
    }
    entry.name = s.substr(start, close - start);
    return true;
}

// Where the name of an untagged line starts, past its digest, the blank and
// a mark (see NameForm); npos when `s` is no such line. Sets `bits`.
size_t plain_name_start(const std::string &s, size_t at, int32_t required_bits, NameForm &form, int32_t &bits) {
    size_t digits = at;
    while (digits < s.size() && hex_value(s[digits]) >= 0) {
        ++digits;
    }
    bits = bits_for_hex_digits(digits - at);
    if (!accepted(bits, required_bits) || digits + 1 >= s.size() || !is_blank(s[digits])) {
        return std::string::npos;
    }
    size_t name_start = digits + 1;
    // A single character after the blank is a name, not a mark.
    if (name_start + 1 == s.size() || (s[name_start] != ' ' && s[name_start] != '*')) {
        if (form == NameForm::Marked) {
            return std::string::npos;
        }
        form = NameForm::Bare;
    } else if (form != NameForm::Bare) {
        form = NameForm::Marked;
        ++name_start;
    }
    return name_start;
}

// "HEX  NAME", also "HEX *NAME" (binary mark); or "HEX NAME" with a space
// or tab, never mixed with the others in one run (see NameForm).
bool parse_plain(const std::string &s, int32_t required_bits, NameForm &form, CheckLine &entry) {
    int32_t bits = 0;
    const size_t name_start = plain_name_start(s, 0, required_bits, form, bits);
    if (name_start == std::string::npos) {
        return false;
    }
    size_t digits = 0;
    while (hex_value(s[digits]) >= 0) {
        ++digits;
    }
    entry.hashbitlen = bits;
    entry.name = s.substr(name_start);
    return parse_hex(s.substr(0, digits), entry.digest);
}

// Runs the escape check over `n` bytes: after a backslash only '\\', 'n'
// or 'r' may come.
void scan_escapes(const char *p, size_t n, bool &ok, bool &in_escape) {
    size_t i = 0;
    while (ok && i < n) {
        if (in_escape) {
            ok = p[i] == '\\' || p[i] == 'n' || p[i] == 'r';
            in_escape = false;
            ++i;
            continue;
        }
        const void *b = memchr(p + i, '\\', n - i);
        if (b == nullptr) {
            return;
        }
        in_escape = true;
        i = static_cast<size_t>(static_cast<const char *>(b) - p) + 1;
    }
}

}  // namespace

void write_digest_line(FILE *out, const LineStyle &style, int32_t hashbitlen, const std::string &name,
                       const uint8_t *digest, size_t digest_size) {
    static const char kDigits[] = "0123456789abcdef";
    char hex[2 * QUILO_MAX_DIGEST_BYTES + 1];
    for (size_t i = 0; i < digest_size; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    hex[2 * digest_size] = '\0';
    const bool escape = !style.zero && needs_escape(name);
    if (escape && style.form != OutputForm::NoNames) {
        putc('\\', out);
    }
    switch (style.form) {
    case OutputForm::Plain:
        fprintf(out, "%s %c", hex, style.binary_mark ? '*' : ' ');
        escape ? write_escaped(out, name) : (void)fputs(name.c_str(), out);
        break;
    case OutputForm::Tag:
        fprintf(out, "Quilo-%d (", hashbitlen);
        escape ? write_escaped(out, name) : (void)fputs(name.c_str(), out);
        fprintf(out, ") = %s", hex);
        break;
    case OutputForm::NoNames:
        fputs(hex, out);
        break;
    }
    putc(style.zero ? '\0' : '\n', out);
}

void write_check_name(FILE *out, const std::string &name) {
    if (name.find('\n') != std::string::npos) {
        putc('\\', out);
        write_escaped(out, name);
    } else {
        fputs(name.c_str(), out);
    }
    fputs(": ", out);
}

void LongLine::scan(const char *p, size_t n) {
    for (int from = 0; from < 2; ++from) {
        scan_escapes(p, n, escapes_ok[from], ends_in_escape[from]);
    }
}

LineKind parse_check_line(const std::string &raw, int32_t required_bits, NameForm &form, CheckLine &entry) {
    if (!raw.empty() && raw[0] == '#') {
        return LineKind::Ignored;
    }
    std::string s = raw;
    if (!s.empty() && s.back() == '\r') {
        s.pop_back();  // a list written on another system
    }
    if (s.empty()) {
        return LineKind::Ignored;
    }
    size_t start = 0;
    while (start < s.size() && is_blank(s[start])) {
        ++start;
    }
    s.erase(0, start);
    bool escaped = false;
    if (!s.empty() && s[0] == '\\') {
        escaped = true;
        s.erase(0, 1);
    }
    if (!parse_tagged(s, required_bits, entry) && !parse_plain(s, required_bits, form, entry)) {
        return LineKind::Malformed;
    }
    if (escaped) {
        std::string name;
        if (!unescape(entry.name, name)) {
            return LineKind::Malformed;
        }
        entry.name = name;
    }
    return LineKind::Entry;
}

LineKind parse_long_check_line(const LongLine &line, int32_t required_bits, NameForm &form, CheckLine &entry) {
    const std::string &h = line.head;
    if (!h.empty() && h[0] == '#') {
        return LineKind::Ignored;
    }
    std::string tail = line.tail;
    if (!tail.empty() && tail.back() == '\r') {
        tail.pop_back();
    }
    size_t at = 0;
    while (at < h.size() && is_blank(h[at])) {
        ++at;
    }
    const bool escaped = at < h.size() && h[at] == '\\';
    at += escaped ? 1 : 0;
    int32_t bits = 0;
    size_t name_start = tagged_name_start(h, at, bits);
    const bool tagged = name_start != std::string::npos;
    if (tagged) {
        // The digest and the last ')' are in the tail: nothing after the
        // ')' may be long.
        const size_t close = tail.rfind(')');
        if (close == std::string::npos || !parse_tag_end(tail, close, bits, required_bits, entry)) {
            return LineKind::Malformed;
        }
    } else {
        name_start = plain_name_start(h, at, required_bits, form, bits);
        if (name_start == std::string::npos) {
            return LineKind::Malformed;
        }
        size_t digits = at;
        while (hex_value(h[digits]) >= 0) {
            ++digits;
        }
        entry.hashbitlen = bits;
        if (!parse_hex(h.substr(at, digits - at), entry.digest)) {
            return LineKind::Malformed;
        }
    }
    std::string shown = h.substr(name_start);
    if (escaped) {
        // The escapes of the whole name: its part in the head, then the
        // scan of the rest from where the head left off. An untagged name
        // runs to the end, so it must not end inside an escape.
        bool ok = true, in_escape = false;
        scan_escapes(shown.data(), shown.size(), ok, in_escape);
        const int from = in_escape ? 1 : 0;
        if (!ok || !line.escapes_ok[from] || (!tagged && line.ends_in_escape[from])) {
            return LineKind::Malformed;
        }
        if (in_escape) {
            shown.pop_back();
        }
        std::string name;
        unescape(shown, name);
        shown = name;
    }
    entry.name = shown + "...";
    entry.name_cut = true;
    return LineKind::Entry;
}

}  // namespace quilosum
