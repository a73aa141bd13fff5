// The solver's kernels, each with its twins: every implementation of a kernel
// is compiled wherever it can run, so that the tests run them side by side,
// and the one a run takes is chosen at the end of this file, and only there.
//
// - Groups: a group of the hash table's entries compared at once with a tag,
//   by SSE2 (SseGroups, on x86-64) or an entry at a time (PortableGroups).
// - Numbers: plain numbers parsed from the bytes at hand, 64 bytes at a time
//   by AVX2 (Avx2Numbers, where the processor has it) or one at a time
//   (PlainNumbers, the reader's own parse); see numbers.hpp.
#pragma once

#include "knobs.hpp"
#include "layout.hpp"
#include "numbers.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <type_traits>

namespace unique {

// A group of `group` entries compared with a tag: a bit for each entry whose
// bits under `tags` equal t, and one for each unused entry (0), which is
// never a match.
struct Group {
    uint32_t match, empty;
};

struct PortableGroups {
    static Group of(const int32_t* g, int32_t t, int32_t tags)
    {
        uint32_t match = 0, empty = 0;
        for (int32_t k = 0; k < group; ++k) {
            match |= static_cast<uint32_t>((g[k] & tags) == t) << k;
            empty |= static_cast<uint32_t>(g[k] == 0) << k;
        }
        return {match & ~empty, empty};
    }
};

#if defined(__x86_64__)
struct SseGroups {
    static_assert(group == 16, "four vectors of four entries");

    static Group of(const int32_t* g, int32_t t, int32_t tags)
    {
        const __m128i want = _mm_set1_epi32(t), under = _mm_set1_epi32(tags), zero = _mm_setzero_si128();
        __m128i match[4], empty[4];
        for (size_t k = 0; k < 4; ++k) {
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 4 * k));
            match[k] = _mm_cmpeq_epi32(_mm_and_si128(e, under), want);
            empty[k] = _mm_cmpeq_epi32(e, zero);
        }
        const uint32_t unused = bitsOf(empty);
        return {bitsOf(match) & ~unused, unused};
    }

private:
    // Lanes of 32 bits packed to 8, whose top bits movemask gathers.
    static uint32_t bitsOf(const __m128i* x)
    {
        return static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(x[0], x[1]), _mm_packs_epi32(x[2], x[3]))));
    }
};
#endif

// The choice. Every x86-64 has SSE2; the processor says whether it has AVX2.
// Built with UNIQUE_BASE_ISA=1, the kernels for any processor.
#if defined(__x86_64__)
using Groups = std::conditional_t<baseIsa, PortableGroups, SseGroups>;
#else
using Groups = PortableGroups;
#endif

inline ParseNumbers chosenNumbers()
{
#if defined(__x86_64__)
    if (!baseIsa && Avx2Numbers::runsHere())
        return Avx2Numbers::parse;
#endif
    return PlainNumbers::parse;
}

} // namespace unique
