#pragma once
// Row loops compiled twice: for the base instruction set and for AVX2 (eight float lanes).
// MitAvx2(fn) runs fn with everything it calls inlined into an AVX2 function when the
// processor has AVX2, else as it is. AVX2 without FMA (and the build forbids contraction):
// every float operation stays the same IEEE operation, so the results are the same bits.

template <class Fn>
#if defined(__GNUC__) && defined(__x86_64__)
// O3: the full vectoriser cost model, whatever the including file asks for.
__attribute__((target("avx2"), optimize("O3"), flatten))
#endif
inline void MitAvx2Kompiliert(Fn&& fn) {
    fn();
}

inline bool HatAvx2() {
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool hat = __builtin_cpu_supports("avx2");
    return hat;
#else
    return false;
#endif
}

template <class Fn>
inline void MitAvx2(Fn&& fn) {
    if (HatAvx2())
        MitAvx2Kompiliert(fn);
    else
        fn();
}
