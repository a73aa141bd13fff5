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
//
// Built with UNIQUE_MARKER=1 (the program "unique") a marker line precedes the
// answer of every range that holds only first occurrences of its values; built
// with UNIQUE_MARKER=0 ("unique-quiet") it never does. Nothing else differs;
// knobs.hpp has every build switch.
//
// A case goes through these steps, each in a header of its own beside this
// file:
// - reader.hpp: its values read, and padded with -1 to a power-of-two length
//   (slots.hpp), of which only the first filler slot is stored;
// - previous.hpp: X, where X[i] is one plus the slot of the previous
//   occurrence of the value in slot i (0 for a first occurrence), from one
//   hash table or, for a large case of many values, in parts (parts.hpp);
// - prefix.hpp: X and the values turned, in one pass, into what every
//   range's answer takes from its end: the largest X up to there, the value
//   it repeats, and marks of the slots that repeat;
// - queries.hpp: its ranges read and answered, and the answers' lines
//   written (answer.hpp), where helpers share them in rounds (rounds.hpp);
// and then its empty line. A case that fits in the cache, of at most
// smallMost stored slots, takes its room from memory kept from case to case,
// grown to the largest such case, and answers each range as it is read; a
// larger one takes its values' room and X's from a CaseRoom (room.hpp),
// answers its ranges as read too or, where helpers may share them, in
// rounds or a chunk at a time, fetching what each reads ahead, and gives its
// memory back, its values' room included, before the next header is read.
// The run's helper threads (helpers.hpp), counted once here, work beside the
// main one, which alone reads and writes: they fault in the pages of large
// arrays as they are written (faults.hpp), count, list and link the parts of
// X of the largest cases and make the pass over them in blocks, and parse
// and answer the ranges at hand in rounds, whose lines the main thread
// writes while they answer the next.

#include "../common/filter.hpp"
#include "hash.hpp"
#include "helpers.hpp"
#include "kernels.hpp"
#include "prefix.hpp"
#include "knobs.hpp"
#include "memory.hpp"
#include "previous.hpp"
#include "queries.hpp"
#include "reader.hpp"
#include "room.hpp"
#include "slots.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// A case's header: its counts, as read, and its line.
struct Header {
    int32_t M, Q;
    int64_t line;

    bool closes() const { return M == 0 && Q == 0; }
};

// The header; a case of more values than the largest padded length is
// refused.
Header readHeader(Reader& in)
{
    const int32_t M = in.number();
    const int64_t line = in.lineNumber();
    const int32_t Q = in.number();
    if (M > maxValues)
        throw kit::InputError(kit::onLine(line, "a case of " + std::to_string(M) + " values is over the limit of " +
                                                    std::to_string(maxValues)));
    return {M, Q, line};
}

// X, the marks of the slots that repeat and the hash table that links X for
// a case of at most smallMost stored slots, kept from case to case and grown
// to the largest such case, so that a case no larger than those before
// allocates nothing.
class InCache {
public:
    static bool fits(const CaseSize& size) { return size.stored <= static_cast<size_t>(smallMost); }

    PrefixAnswers link(std::span<int32_t> raw, Hashing& hashing, Helpers& helpers)
    {
        const size_t entries = tableEntries(raw.size());
        if (last.size() < entries)
            last.resize(entries);
        if (x.size() < raw.size())
            x.resize(raw.size());
        const std::span<int32_t> X = std::span(x).first(raw.size());
        linkInCache<tryGroups<Groups>>(raw, X, std::span(last.data(), entries), hashing, helpers);
        return PrefixAnswers(X, raw, marks, helpers);
    }

private:
    std::vector<int32_t> last; // the table that links X
    Array<int32_t> x;
    RepeatMarks marks;
};

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = kit::commandLine(program, argc, argv))
        return *status;
    settleHeap();
    Helpers helpers(helperCount());
    Hashing hashing(buildSeeds());
    kit::Writer out(outputBytes);
    Reader in(out, chosenNumbers());
    Array<int32_t> raw;
    InCache small;
    int64_t line = 0; // of the latest header
    try {
        for (;;) {
            const Header header = readHeader(in);
            line = header.line;
            if (header.closes())
                break;
            const CaseSize size(header.M);
            if (InCache::fits(size)) {
                readValues(in, size, raw);
                answerAsRead(in, header.Q, size.padded, small.link(raw, hashing, helpers), out);
            } else {
                CaseRoom room(size, raw, helpers);
                readValues(in, size, raw, [&room](size_t n) { room.reached(n); });
                const Room<int32_t> X = room.takeX();
                linkPrevious(raw, X.all(), hashing, helpers);
                RepeatMarks marks;
                const PrefixAnswers answers(X.all(), raw, marks, helpers);
                if (takesChunks(size.padded))
                    ChunkedAnswers(helpers).answer(in, header.Q, size.padded, answers, out);
                else
                    answerAsRead(in, header.Q, size.padded, answers, out);
            }
            out.put("\n");
        }
        in.leave();
        out.flush();
        return 0;
    } catch (const std::bad_alloc&) {
        return kit::stopped(program, out, kit::onLine(line, "not enough memory for the case that starts here"));
    } catch (...) {
        return kit::stoppedByError(program, out);
    }
}
