#pragma once

// The hottest loops are built twice: for the x86-64 baseline and for processors with
// AVX2 (three-operand encodings, wider integer lanes), and the loader picks the one the
// processor runs when the library is loaded, never on the audio thread. Both builds do
// the same IEEE arithmetic in the same order (the build keeps multiply-adds apart, see
// the top-level CMakeLists), so they render the same samples to the bit. The sanitizers'
// builds keep one: a clone's resolver runs while the library is relocated, before their
// run-time is ready to see it.
#if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (ZW6_NO_WIDE_CLONES) \
    && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
 #define ZW6_WIDE_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define ZW6_WIDE_CLONES
#endif
