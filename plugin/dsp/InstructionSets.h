#pragma once

/** Which hand-written instruction-set code the signal path is built with.

    ZERI_SSE2: the SSE2 intrinsics (every x86-64 machine). ZERI_HAS_AVX2_PATH:
    the second copy of the kernels compiled for AVX2, chosen at load time.
    Elsewhere (ARM, Apple Silicon) only the portable code is built; defining
    ZERI_PORTABLE_SIGNAL_PATH builds that code on x86-64 too, so that the
    tests can run it there. All give the same output to the bit. */
#if defined(__SSE2__) && ! defined(ZERI_PORTABLE_SIGNAL_PATH)
    #define ZERI_SSE2 1
#else
    #define ZERI_SSE2 0
#endif

#if ZERI_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    #define ZERI_HAS_AVX2_PATH 1
#else
    #define ZERI_HAS_AVX2_PATH 0
#endif
