// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo loaded as a host loads it, with dlopen, on a chosen engine.
#ifndef QUILO_TEST_LIBQUILO_HOST_H
#define QUILO_TEST_LIBQUILO_HOST_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "processor.h"
#include "quilo_hasher.h"

namespace quilo_test {

// The library, freshly loaded with QUILO_ENGINE set to `engine`, so that
// its first call chooses that engine. Unloaded again on destruction, so
// the next load chooses anew.
class Libquilo {
public:
    explicit Libquilo(const std::string &engine);
    ~Libquilo();
    Libquilo(const Libquilo &) = delete;
    Libquilo &operator=(const Libquilo &) = delete;

    int32_t (*init)(quilo_hasher *, int32_t);
    int32_t (*update)(quilo_hasher *, const void *, size_t);
    int32_t (*update_bits)(quilo_hasher *, const void *, uint64_t);
    int32_t (*final)(quilo_hasher *, uint8_t *);
    int32_t (*hash)(int32_t, const void *, size_t, uint8_t *);
    int32_t (*hash_many)(int32_t, size_t, const void *const *, const size_t *, uint8_t *);
    int32_t (*update_many)(quilo_hasher *const *, size_t, const void *const *, const size_t *);
    const char *(*engine)(void);
    int32_t (*hmac_init)(struct quilo_hmac *, int32_t, const void *, size_t);
    int32_t (*hmac_update)(struct quilo_hmac *, const void *, size_t);
    int32_t (*hmac_final)(struct quilo_hmac *, void *);
    int32_t (*hmac)(int32_t, const void *, size_t, const void *, size_t, void *);

private:
    void *handle_;
};

// Tests that run once per engine (the parameter), each on a fresh load of
// the library that must have chosen that engine; skipped where the processor
// lacks it.
class LibquiloEngineTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    std::unique_ptr<Libquilo> lib_;
};

// A test name for an engine: its name with '-' as '_'.
std::string engine_test_name(const ::testing::TestParamInfo<std::string> &info);

}  // namespace quilo_test

#endif  // QUILO_TEST_LIBQUILO_HOST_H
