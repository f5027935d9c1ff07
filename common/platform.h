// The platform the programs were built for, as their banners name it.
#pragma once

#if defined(__linux__)
#define LUMRA_BUILD_OS "linux"
#elif defined(__APPLE__)
#define LUMRA_BUILD_OS "macos"
#elif defined(__FreeBSD__)
#define LUMRA_BUILD_OS "freebsd"
#elif defined(_WIN32)
// _WIN32 is defined for 64-bit Windows targets as well, so only the CPU part tells them apart.
#define LUMRA_BUILD_OS "windows"
#else
#define LUMRA_BUILD_OS "unknown"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define LUMRA_BUILD_CPU "x86_64"
#elif defined(__i386__) || defined(_M_IX86)
#define LUMRA_BUILD_CPU "i386"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define LUMRA_BUILD_CPU "aarch64"
#elif defined(__arm__)
#define LUMRA_BUILD_CPU "arm"
#elif defined(__riscv) && __riscv_xlen == 64
// __riscv is set for 32-bit targets too; those fail the width test and become "unknown".
#define LUMRA_BUILD_CPU "riscv64"
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
// Big-endian 64-bit PowerPC does not define __LITTLE_ENDIAN__ and falls through to "unknown".
#define LUMRA_BUILD_CPU "ppc64le"
#elif defined(__s390x__)
#define LUMRA_BUILD_CPU "s390x"
#else
#define LUMRA_BUILD_CPU "unknown"
#endif

// A string literal such as "linux-x86_64".
#define LUMRA_BUILD_PLATFORM LUMRA_BUILD_OS "-" LUMRA_BUILD_CPU
