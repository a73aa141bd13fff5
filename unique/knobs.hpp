// The solver's build switches, every one of them read here and nowhere else.
//
// UNIQUE_MARKER chooses the program: 1 (the default) builds unique, which
// writes the marker line, and 0 builds unique-quiet, which never does.
//
// The others exist for the tests and the benchmark, so that whole runs reach
// paths their inputs would not take otherwise:
// - UNIQUE_SMALL_MOST=n: cases of at most n stored slots take the room kept
//   from case to case (default 2^16); 0 sends every case through the room of
//   cases too large for the cache.
// - UNIQUE_TOGETHER_FROM=n: chunks of at least n ranges are answered in
//   slices by helper threads beside the caller (default 2^15), and a case
//   whose chunks may reach n ranges takes its ranges a chunk at a time, or
//   in rounds where the run has helpers; 1 makes every case past the kept
//   room answered so, and, as any n below 1024 does, cuts the rounds into
//   pieces of a few numbers.
// - UNIQUE_HELPERS=n: the run has n helper threads (at most 8), whatever its
//   processors and CPU quota allow, so that the threaded paths run also on
//   one processor; by default (-1) the processors decide.
// - UNIQUE_BASE_ISA=1: the kernels built for any processor are chosen, also
//   where faster ones would run.
// - UNIQUE_SEED=s: every hash table takes the one known seed s, so that
//   values can be crafted to collide in every table the run builds.
#pragma once

#include <cstdint>
#include <optional>

#ifndef UNIQUE_MARKER
#define UNIQUE_MARKER 1
#endif
#ifndef UNIQUE_SMALL_MOST
#define UNIQUE_SMALL_MOST (1 << 16)
#endif
#ifndef UNIQUE_TOGETHER_FROM
#define UNIQUE_TOGETHER_FROM (1 << 15)
#endif
#ifndef UNIQUE_HELPERS
#define UNIQUE_HELPERS (-1)
#endif
#ifndef UNIQUE_BASE_ISA
#define UNIQUE_BASE_ISA 0
#endif

namespace unique {

constexpr bool withMarker = UNIQUE_MARKER != 0;
constexpr int32_t smallMost = UNIQUE_SMALL_MOST;
constexpr int32_t answerTogetherFrom = UNIQUE_TOGETHER_FROM;
constexpr int32_t forcedHelpers = UNIQUE_HELPERS;
constexpr bool baseIsa = UNIQUE_BASE_ISA != 0;
#ifdef UNIQUE_SEED
constexpr std::optional<uint64_t> knownSeed = UNIQUE_SEED;
#else
constexpr std::optional<uint64_t> knownSeed;
#endif

} // namespace unique
