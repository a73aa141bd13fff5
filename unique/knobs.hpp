// The solver's build switches, every one of them read here and nowhere else,
// each with one job.
//
// UNIQUE_MARKER chooses the program: 1 (the default) builds unique, which
// writes the marker line, and 0 builds unique-quiet, which never does.
//
// The others exist for the tests and the benchmark, so that whole runs reach
// paths their inputs would not take otherwise:
// - UNIQUE_SMALL_MOST=n: cases of at most n stored slots take the room kept
//   from case to case (default 2^16); 0 sends every case through the room of
//   cases too large for the cache.
// - UNIQUE_ROUNDS_FROM=n: the ranges of a case of at least n padded slots,
//   past the kept room, go in rounds of the helpers where the run has them
//   (default 2^19); 1 sends every such case's ranges there.
// - UNIQUE_PIECE_BYTES=n: a piece of a round holds some n bytes of input
//   (default 16 KiB); a few dozen make rounds of many pieces out of small
//   inputs.
// - UNIQUE_APART_FROM=n: the slots of a case of more than n stored slots,
//   past the kept room, lie apart (slots.hpp; default 2^29); 0 lays apart
//   those of every such case.
// - UNIQUE_HELPERS=n: the run has n helper threads (at most 8), whatever its
//   processors and CPU quota allow, so that the threaded paths run also on
//   one processor; by default (-1) the processors decide.
// - UNIQUE_BASE_ISA=1: the kernels built for any processor are chosen, also
//   where faster ones would run.
// - UNIQUE_SEED=s: every hash table takes the one known seed s, so that
//   values can be crafted to collide in every table the run builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#ifndef UNIQUE_MARKER
#define UNIQUE_MARKER 1
#endif
#ifndef UNIQUE_SMALL_MOST
#define UNIQUE_SMALL_MOST (1 << 16)
#endif
#ifndef UNIQUE_ROUNDS_FROM
#define UNIQUE_ROUNDS_FROM (1 << 19)
#endif
#ifndef UNIQUE_PIECE_BYTES
#define UNIQUE_PIECE_BYTES (16 << 10)
#endif
#ifndef UNIQUE_APART_FROM
#define UNIQUE_APART_FROM (1 << 29)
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
constexpr int32_t roundsFrom = UNIQUE_ROUNDS_FROM;
constexpr size_t pieceBytes = UNIQUE_PIECE_BYTES;
constexpr size_t apartFrom = UNIQUE_APART_FROM;
constexpr int32_t forcedHelpers = UNIQUE_HELPERS;
constexpr bool baseIsa = UNIQUE_BASE_ISA != 0;
#ifdef UNIQUE_SEED
constexpr std::optional<uint64_t> knownSeed = UNIQUE_SEED;
#else
constexpr std::optional<uint64_t> knownSeed;
#endif

} // namespace unique
