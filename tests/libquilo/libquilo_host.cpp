// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "libquilo_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

namespace quilo_test {

namespace {

// Loads libquilo with dlopen after setting QUILO_ENGINE, binds each exported entry point to a
// Libquilo function pointer, and unloads the library on destruction. LibquiloEngineTest makes one
// such load per engine parameter. bind records the missing symbol and then aborts the run, since
// every later call would go through a null pointer.
template <typename F>
void bind(void *handle, const char *name, F &fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    if (fn == nullptr) {
        ADD_FAILURE() << "libquilo exports no " << name;
        abort();
    }
}

}  // namespace

Libquilo::Libquilo(const std::string &engine) {
    // The variable is set before dlopen so the library finds the engine on its first call.
    setenv("QUILO_ENGINE", engine.c_str(), 1);
    // RTLD_NOW resolves every symbol at load time, so a library with an unresolved symbol fails
    // here rather than in the middle of a test.
    handle_ = dlopen(QUILO_LIBQUILO_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        ADD_FAILURE() << "dlopen " << QUILO_LIBQUILO_PATH << ": " << dlerror();
        abort();
    }
    bind(handle_, "quilo_hasher_init", init);
    bind(handle_, "quilo_hasher_update", update);
    bind(handle_, "quilo_hasher_update_bits", update_bits);
    bind(handle_, "quilo_hasher_final", final);
    bind(handle_, "quilo_hash", hash);
    bind(handle_, "quilo_hash_many", hash_many);
    bind(handle_, "quilo_hasher_update_many", update_many);
    // this-> selects the member, which the constructor's engine parameter hides.
    bind(handle_, "quilo_engine", this->engine);
    bind(handle_, "quilo_hmac_init", hmac_init);
    bind(handle_, "quilo_hmac_update", hmac_update);
    bind(handle_, "quilo_hmac_final", hmac_final);
    bind(handle_, "quilo_hmac", hmac);
}

Libquilo::~Libquilo() {
    dlclose(handle_);
    // Clearing the variable keeps it from outliving this load.
    unsetenv("QUILO_ENGINE");
}

std::string engine_test_name(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void LibquiloEngineTest::SetUp() {
    if (!processor_runs(GetParam())) {
        GTEST_SKIP() << "this processor does not run the " << GetParam() << " engine";
    }
    lib_ = std::make_unique<Libquilo>(GetParam());
    // The loaded library must report the engine it was asked for, which shows the variable was
    // honoured.
    ASSERT_STREQ(lib_->engine(), GetParam().c_str());
}

}  // namespace quilo_test
