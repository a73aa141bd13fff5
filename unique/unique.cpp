// unique: answers range-uniqueness queries over integer sequences.
//
// Reads cases from standard input until the header "0 0". A case is a header
// M Q, then M values, then Q ranges a b (1-based, a <= b). Each range is
// answered with "OK" when its values are pairwise distinct, and otherwise with
// the repeated value whose earlier occurrence in the range lies furthest right.
// Each case's answers are followed by one empty line. The run ends once the
// closing header and its line end are read; a seekable input is left just
// past them. Input is read as it comes, and the answers owed are written
// before the program waits for more.
//
// Built with UNIQUE_MARKER=1 (the program "unique") a marker line precedes the
// answer of every range that holds only first occurrences of its values; built
// with UNIQUE_MARKER=0 ("unique-quiet") it never does. Nothing else differs.
//
// A case goes through these steps, each in a header of its own beside this
// file:
// - reader.hpp: its values read, and padded with -1 to a power-of-two length
//   M, of which only the first filler slot is stored;
// - previous.hpp: X, where X[i] is one plus the slot of the previous
//   occurrence of the value in slot i (0 for a first occurrence);
// - maxima.hpp: the maxima of X over ranges of slots;
// - queries.hpp: its ranges read and answered, a range a..b holding a repeat
//   exactly when the maximum m of X over it exceeds a, slot m - 1 being the
//   repeat's earlier occurrence;
// and then its empty line. A case that fits in the cache takes X and its
// maxima from small.hpp instead, in memory kept from case to case, and
// writes its answers with answer.hpp.

#include "../common/filter.hpp"
#include "maxima.hpp"
#include "memory.hpp"
#include "previous.hpp"
#include "queries.hpp"
#include "reader.hpp"
#include "small.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

namespace {

constexpr kit::Program program = withMarker ?
    kit::Program{"unique",
                 "Reads cases from standard input, each a header \"M Q\", M integers and Q\n"
                 "ranges \"a b\" of positions, up to the header \"0 0\". Writes for each range\n"
                 "\"OK\" when its values are pairwise distinct, otherwise the repeated value\n"
                 "whose earlier occurrence in the range lies furthest right, after a marker\n"
                 "line where the range holds only first occurrences; an empty line ends each\n"
                 "case. Options: --help, --version. Manual: man unique\n"} :
    kit::Program{"unique-quiet",
                 "Reads cases from standard input, each a header \"M Q\", M integers and Q\n"
                 "ranges \"a b\" of positions, up to the header \"0 0\". Writes for each range\n"
                 "\"OK\" when its values are pairwise distinct, otherwise the repeated value\n"
                 "whose earlier occurrence in the range lies furthest right; an empty line\n"
                 "ends each case. Options: --help, --version. Manual: man unique-quiet\n"};
constexpr int32_t maxValues = int32_t{1} << 30;      // the largest padded length
constexpr int32_t reservedValues = int32_t{1} << 24; // room asked for before the values are read

// The smallest power of two not below M, 1 for M <= 1.
int32_t paddedLength(int32_t M)
{
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(max(M, 1))));
}

// The M values of a case, then -1 up to `padded` slots, of which only the
// first filler slot is stored: each later one follows another -1, so that
// its X is its own slot, the largest X can be, and a range that reaches it
// has its maximum there. Room for up to 2^24 values is asked for at once
// where the system grants it, so that they are seldom copied as they grow.
// Only what the values fill is touched; a header may claim more values than
// follow, so a refusal is no error yet. `raw` keeps its room from case to
// case.
void readValues(Reader& in, int32_t M, int32_t padded, Array<int32_t>& raw)
{
    raw.clear();
    try {
        raw.reserve(static_cast<size_t>(std::min(padded, reservedValues)));
    } catch (const std::bad_alloc&) {
    }
    for (int32_t i = 0; i < M; ++i)
        raw.push_back(in.number());
    if (raw.size() < static_cast<size_t>(padded))
        raw.push_back(-1);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = kit::commandLine(program, argc, argv))
        return *status;
    const Kernels run = kernels();
    Hashing hashing;
    Reader in;
    kit::Writer out(1 << 18);
    Array<int32_t> raw;
    SmallCases small;
    QueryPass queries;
    in.beforeWait = [&out] { out.flush(); };
    int64_t header = 0;
    try {
        for (;;) {
            // The header; "0 0" ends the run.
            int32_t M = in.number();
            header = in.lineNumber();
            const int32_t Q = in.number();
            if (M == 0 && Q == 0)
                break;
            if (M > maxValues)
                throw kit::InputError(kit::onLine(header, "a case of " + std::to_string(M) +
                                                              " values is over the limit of " +
                                                              std::to_string(maxValues)));

            // The values, padded: M becomes the padded length. Then X, the
            // maxima of X over ranges, the answers, and the empty line.
            const int32_t padded = paddedLength(M);
            readValues(in, M, padded, raw);
            M = padded;
            if (raw.size() <= static_cast<size_t>(smallMost)) {
                small.link(raw, hashing);
                small.answer(in, Q, M, raw, out);
            } else {
                const Pages<int32_t> X = previousSlots(raw, hashing);
                const Maxima maxima(X.get(), static_cast<int32_t>(raw.size()), run);
                queries.answer(in, Q, M, maxima, raw, out);
            }
            out.put("\n");
        }
        in.leave();
        out.flush();
        return 0;
    } catch (const std::bad_alloc&) {
        return kit::stopped(program, out, kit::onLine(header, "not enough memory for the case that starts here"));
    } catch (...) {
        return kit::stoppedByError(program, out);
    }
}
