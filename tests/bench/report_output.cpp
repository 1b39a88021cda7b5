// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "report_output.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

namespace quilo_test {

namespace {

// Descriptor 1 or 2 shared this file's offset while the report wrote, so the offset sits at the
// end; rewind returns to byte 0, then fread fills 64 KiB chunks until it returns 0.
std::string read_all(FILE *f) {
    std::string text;
    rewind(f);
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
    }
    return text;
}

// Upper-case bytes, sixteen a line, one space apart.
std::string dump(const uint8_t *bytes, size_t n) {
    std::string text;
    char hex[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
        // Every line ends in a newline, a short last one too: 17 bytes give a line of sixteen and
        // a line of one. Zero bytes give the empty string.
        text += (i + 1 == n || (i + 1) % 16 == 0) ? '\n' : ' ';
    }
    return text;
}

// bytes holds (bits + 7) / 8 bytes, and bits is what the reference is given, so Bits-13 carries
// two bytes.
struct Message {
    const char *name;
    std::vector<uint8_t> bytes;
    uint64_t bits;
};

// Report order; each message's position, from 1, becomes its [Case n] number. Range-00-1F is the
// bytes 0 to 31.
std::vector<Message> known_answer_messages() {
    std::vector<uint8_t> range(32);
    for (size_t i = 0; i < range.size(); ++i) {
        range[i] = static_cast<uint8_t>(i);
    }
    return {
        {"Empty", {}, 0},
        {"Range-00-1F", range, 256},
        {"Bits-1", {0x80}, 1},
        {"Bits-13", {0xCA, 0xF0}, 13},
        {"AllZero-64B", std::vector<uint8_t>(64, 0), 512},
    };
}

}  // namespace

Captured capture_output(const std::function<int32_t()> &report) {
    Captured result{-1, "", ""};
    FILE *out = tmpfile();
    FILE *err = tmpfile();
    // With no temporary file the report is never run and rc stays -1.
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return result;
    }
    // Flushing first keeps text buffered before the call out of the capture; the flushes after the
    // call push the report's buffered stdio text into the files before the descriptors are
    // restored.
    fflush(stdout);
    fflush(stderr);
    // The saved duplicates let the real streams be put back and then closed.
    const int saved_out = dup(1);
    const int saved_err = dup(2);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    result.rc = report();
    fflush(stdout);
    fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    result.out = read_all(out);
    result.err = read_all(err);
    fclose(out);
    fclose(err);
    return result;
}

// sections is expected in 0 .. 3, as it indexes lengths; 0 gives the empty string. Each section is
// a banner of 60 '=' around the name, a blank line, then six lines and a blank line per message.
std::string expected_known_answer_sections(quilo_crypthash_fn reference, int sections) {
    const int32_t lengths[] = {512, 768, 1024};
    const std::string banner(60, '=');
    std::string text;
    for (int s = 0; s < sections; ++s) {
        const int32_t d = lengths[s];
        text += banner + "\nQuilo-" + std::to_string(d) + "\n" + banner + "\n\n";
        int number = 0;
        for (const Message &m : known_answer_messages()) {
            // d / 8 bytes: 64 for Quilo-512.
            std::vector<uint8_t> digest(static_cast<size_t>(d / 8));
            // The empty message goes to the reference as a null pointer, not an empty vector's
            // data.
            const uint8_t *data = m.bytes.empty() ? nullptr : m.bytes.data();
            // EXPECT rather than ASSERT, since an ASSERT cannot return from a function returning a
            // string.
            EXPECT_EQ(reference(d, data, m.bits, digest.data()), 0);
            text += "[Case " + std::to_string(++number) + "] " + m.name + "\n";
            text += "Msg_Len = " + std::to_string(m.bits) + "\n";
            text += "Msg =\n";
            // dump of nothing is empty, so the empty message is written as one blank line.
            text += m.bytes.empty() ? "\n" : dump(m.bytes.data(), m.bytes.size());
            text += "Dst_Len = " + std::to_string(d) + "\n";
            text += "Dst =\n";
            text += dump(digest.data(), digest.size()) + "\n";
        }
    }
    return text;
}

std::string expected_known_answer_report(quilo_crypthash_fn reference) {
    return expected_known_answer_sections(reference, 3);
}

// Static, so the returned reference outlives every call. Repeats fall as sizes grow: 30000 up to
// 64 bytes, 12000 to 4096, 3000 to 65536, 300 above.
const std::vector<SpeedRow> &speed_rows() {
    static const std::vector<SpeedRow> rows = {
        {0, 30000},      {1, 30000},     {8, 30000},     {16, 30000},     {32, 30000},
        {64, 30000},     {65, 12000},    {128, 12000},   {256, 12000},    {512, 12000},
        {1024, 12000},   {2048, 12000},  {4096, 12000},  {4097, 3000},    {8192, 3000},
        {16384, 3000},   {32768, 3000},  {65536, 3000},  {65537, 300},    {131072, 300},
        {1048576, 300},
    };
    return rows;
}

std::vector<uint8_t> fill_pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // Byte 0 is 17, byte 1 is 148, byte 2 is 279 mod 256 = 23.
        bytes[i] = static_cast<uint8_t>((131 * i + 17) % 256);
    }
    return bytes;
}

// A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines, "\n\n" gives two
// empty lines, and "" gives none.
std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // an unterminated last line
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace quilo_test
