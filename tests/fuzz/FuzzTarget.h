#pragma once

// One fuzz target per source file, written once and built two ways:
// - as a libFuzzer executable (MARVANE_FUZZ_ENTRY defined), where the body is
//   LLVMFuzzerTestOneInput;
// - into the replay test that every ordinary build runs, where the body is
//   registered by name and fed the files of corpus/<name>/ and
//   regressions/<name>/, so every find stays fixed under plain ctest too.
// A broken invariant prints what broke and aborts, which both drivers report.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using FuzzBody = int (*)(const uint8_t* data, std::size_t size);

bool RegisterFuzzTarget(const char* name, FuzzBody body);

#ifdef MARVANE_FUZZ_ENTRY
#define MARVANE_FUZZ_TARGET(name) \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
#else
#define MARVANE_FUZZ_TARGET(name)                                              \
    static int name##_body(const uint8_t* data, std::size_t size);             \
    [[maybe_unused]] static const bool name##_registered =                     \
        RegisterFuzzTarget(#name, name##_body);                                \
    static int name##_body(const uint8_t* data, std::size_t size)
#endif

#define FUZZ_CHECK(cond)                                                       \
    do {                                                                       \
        if (!(cond)) {                                                         \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__,    \
                         __LINE__, #cond);                                     \
            std::abort();                                                      \
        }                                                                      \
    } while (0)
