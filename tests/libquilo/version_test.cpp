// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilo_version() of the library a host loads is the project's version,
// the one its file name (libquilo.so.VERSION, beside the SONAME link
// libquilo.so.MAJOR) carries too.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LibquiloVersion, IsTheProjectVersion) {
    void *handle = dlopen(QUILO_LIBQUILO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto version = reinterpret_cast<const char *(*)(void)>(dlsym(handle, "quilo_version"));
    ASSERT_NE(version, nullptr) << dlerror();
    const std::string v = version();
    EXPECT_EQ(v, QUILO_PROJECT_VERSION);
    const std::string path = QUILO_LIBQUILO_PATH;
    EXPECT_EQ(path.substr(path.rfind("/") + 1), "libquilo.so." + v);
    dlclose(handle);
}

}  // namespace
