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

// "Quilo-512 (NAME) = HEX"; the name runs to the last ") = ".
bool parse_tagged(const std::string &s, int32_t required_bits, CheckLine &entry) {
    static const char kPrefix[] = "Quilo-";
    if (s.compare(0, strlen(kPrefix), kPrefix) != 0) {
        return false;
    }
    const size_t open = s.find(" (");
    const size_t close = s.rfind(") = ");
    if (open == std::string::npos || close == std::string::npos || close < open + 2) {
        return false;
    }
    const std::string length = s.substr(strlen(kPrefix), open - strlen(kPrefix));
    int32_t bits = 0;
    if (length == "512" || length == "768" || length == "1024") {
        bits = static_cast<int32_t>(std::stoi(length));
    }
    const std::string hex = s.substr(close + 4);
    if (!accepted(bits, required_bits) || bits_for_hex_digits(hex.size()) != bits) {
        return false;
    }
    entry.hashbitlen = bits;
    entry.name = s.substr(open + 2, close - open - 2);
    return parse_hex(hex, entry.digest);
}

// "HEX  NAME", also "HEX *NAME" (binary mark); or "HEX NAME" with a space
// or tab, never mixed with the others in one run (see NameForm).
bool parse_plain(const std::string &s, int32_t required_bits, NameForm &form, CheckLine &entry) {
    size_t digits = 0;
    while (digits < s.size() && hex_value(s[digits]) >= 0) {
        ++digits;
    }
    const int32_t bits = bits_for_hex_digits(digits);
    if (!accepted(bits, required_bits) || digits + 1 >= s.size() || (s[digits] != ' ' && s[digits] != '\t')) {
        return false;
    }
    size_t name_start = digits + 1;
    // A single character after the blank is a name, not a mark.
    if (name_start + 1 == s.size() || (s[name_start] != ' ' && s[name_start] != '*')) {
        if (form == NameForm::Marked) {
            return false;
        }
        form = NameForm::Bare;
    } else if (form != NameForm::Bare) {
        form = NameForm::Marked;
        ++name_start;
    }
    entry.hashbitlen = bits;
    entry.name = s.substr(name_start);
    return parse_hex(s.substr(0, digits), entry.digest);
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

LineKind parse_check_line(const std::string &raw, int32_t required_bits, NameForm &form, CheckLine &entry) {
    std::string s = raw;
    if (!s.empty() && s.back() == '\r') {
        s.pop_back();  // a list written on another system
    }
    const size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos || s[start] == '#') {
        return LineKind::Ignored;
    }
    s.erase(0, start);
    bool escaped = false;
    if (s[0] == '\\') {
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

}  // namespace quilosum
