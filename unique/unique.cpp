// unique: answers range-uniqueness queries over integer sequences.
//
// Reads cases from standard input until the header "0 0". A case is a header
// M Q, then M values, then Q ranges a b of 1-based positions. Each range is
// answered with "OK" when its values are pairwise distinct, and otherwise with
// the repeated value whose earlier occurrence in the range lies furthest right;
// a reversed range (b < a) is answered too. Each case's answers are followed
// by one empty line. The run ends once the closing header and its line end
// are read; a seekable input is left just past them. Input is read as it
// comes, and the answers owed are written before the program waits for more.
// A fault of the input stops the run with one message that names its line
// and, past a header's first count, the case and its header's line.
//
// Built with UNIQUE_MARKER=1 (the program "unique") a marker line precedes the
// answer of every range that holds only first occurrences of its values; built
// with UNIQUE_MARKER=0 ("unique-quiet") it never does. Nothing else differs;
// knobs.hpp has every build switch.
//
// A case goes through these steps, each in a header of its own beside this
// file:
// - plan.hpp: its plan, made from its size and the run's helpers: which room
//   it takes, how X is built, whether its values and ranges go in rounds,
//   and every team's size;
// - arrays.hpp: its room: for a case that fits in the cache, of at most
//   smallMost stored slots, memory kept from case to case, grown to the
//   largest such case; for a larger one, room of its own, given back, its
//   slots' room included, before the next header is read;
// - reader.hpp: its values read into its slots, as they come or, for a
//   large case where the run has helpers, parsed and stored by them in
//   rounds (rounds.hpp), and padded with -1 to a power-of-two length
//   (slots.hpp), of which only the first filler slot is stored; each slot's
//   X and value side by side, or for the largest cases apart, as the plan
//   says;
// - previous.hpp: X, where X[i] is one plus the slot of the previous
//   occurrence of the value in slot i (0 for a first occurrence), written
//   beside the value, from one hash table or, for a large case, in parts
//   (parts.hpp) where its values are many and in blocks (blocks.hpp) where
//   they are few;
// - prefix.hpp: X and the values turned, in one pass and in place, into
//   what every range's answer takes from its end: the largest X up to
//   there, the value it repeats, and marks of the slots that repeat;
// - rounds.hpp: its ranges read and answered, and the answers' lines
//   written (answer.hpp): as they are read (asread.hpp), or, for a large
//   case where the run has helpers, parsed and answered by them in rounds;
// and then its empty line. The run's helper threads (helpers.hpp), counted
// once here (processors.hpp), work beside the main one, which alone reads
// and writes: they parse the values and the ranges at hand in rounds, store
// the values and answer the ranges, whose lines the main thread writes while
// they make the next round and it reads the bytes after it; they fault in
// the pages of large arrays as they are written (faults.hpp), count, list
// and link the parts of X or link its blocks, and make the prefix pass in
// blocks.

#include "../common/filter.hpp"
#include "arrays.hpp"
#include "hash.hpp"
#include "helpers.hpp"
#include "kernels.hpp"
#include "memory.hpp"
#include "plan.hpp"
#include "prefix.hpp"
#include "previous.hpp"
#include "processors.hpp"
#include "reader.hpp"
#include "rounds.hpp"
#include "slots.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <string>

namespace {

using namespace unique;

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

// Bytes of standard output buffered before a write: four times a pipe's.
constexpr size_t outputBytes = size_t{1} << 18;

// A case's header: its counts, as read.
struct Header {
    int32_t M, Q;

    bool closes() const { return M == 0 && Q == 0; }
};

// The header; a case of more values than the largest padded length is
// refused. Once the first count is read, what is read is inside the case.
Header readHeader(Reader& in, kit::CaseAt& cases)
{
    const int32_t M = in.number();
    const int64_t line = in.lineNumber();
    if (M > maxValues)
        throw kit::InputError(kit::onLine(line, "a case of " + std::to_string(M) + " values is over the limit of " +
                                                    std::to_string(maxValues)));
    cases.enter(line);
    const int32_t Q = in.number();
    return {M, Q};
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = kit::commandLine(program, argc, argv))
        return *status;
    settleHeap();
    Helpers helpers(helperCount(), mostHelpers, unboundedRoom());
    Hashing hashing(buildSeeds());
    kit::Writer out(outputBytes);
    Reader in(out, chosenNumbers());
    Slots slots;
    KeptArrays kept;
    kit::CaseAt cases("whose header is on line");
    try {
        for (;;) {
            const Header header = readHeader(in, cases);
            if (header.closes())
                break;
            const CasePlan plan(CaseSize(header.M), helpers.count());
            if (plan.kept) {
                readValues(in, plan.size, slots);
                answerRanges(in, header.Q, plan, kept.link(Interleaved(slots), plan, hashing, helpers), out, helpers);
            } else {
                CaseArrays arrays(plan, slots, helpers);
                const auto reached = [&arrays](size_t n) { arrays.reached(n); };
                // Once the values are in: X, the prefix pass and the ranges,
                // the slots read and written through `view`.
                const auto linkAndAnswer = [&](auto view) {
                    arrays.valuesIn();
                    linkPrevious(view, plan.link(view, hashing.current()), hashing, helpers);
                    RepeatMarks marks;
                    const PrefixAnswers answers(view, marks, helpers, plan.prefixTeam);
                    answerRanges(in, header.Q, plan, answers, out, helpers);
                };
                if (arrays.apart()) {
                    readCaseValues(in, plan, arrays.slotsApart(), helpers, reached);
                    linkAndAnswer(arrays.slotsApart());
                } else {
                    readCaseValues(in, plan, slots, helpers, reached);
                    linkAndAnswer(Interleaved(slots));
                }
            }
            out.put("\n");
            cases.leave();
        }
        in.leave();
        out.flush();
        return 0;
    } catch (const std::bad_alloc&) {
        return kit::stopped(program, out,
                            kit::onLine(cases.line(), "not enough memory for the case that starts here"));
    } catch (const kit::InputError& e) {
        return kit::stopped(program, out, cases.told(e.what()));
    } catch (...) {
        return kit::stoppedByError(program, out);
    }
}
