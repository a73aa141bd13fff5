// unique-gen: writes one random test case for unique and unique-quiet.
//
// Reads one header "valueCount queryCount" from standard input and writes it
// back, then valueCount random values from 0 to 2^30 (one per line), then
// queryCount random ranges "a b" with 1 <= a <= b <= valueCount (one per line),
// then an empty line and the solver's closing "0 0" line.
//
// The generator is seeded once with the wall clock in whole seconds, so runs
// started within the same second with the same header write the same case.
// All value draws come first, in value order, then two draws per range, the
// first position's before the second's. Each line is written as soon as it
// is drawn: memory does not grow with the counts.
//
// Only the header and the one character that ends it are read from standard
// input; whatever follows is left there unread.

#include "../common/filter.hpp"
#include "../common/input.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr kit::Program program{
    "unique-gen",
    "Reads one header \"V Q\" from standard input and writes one random case\n"
    "for unique: the header, V values from 0 to 2^30, Q ranges \"a b\" with\n"
    "1 <= a <= b <= V, then an empty line and the closing \"0 0\".\n"
    "Options: --help, --version. Manual: man unique-gen\n"};
constexpr uint32_t valueModulus = (uint32_t{1} << 30) + 1; // values 0 to 2^30

// std::mt19937 on a 32-bit word: the same sequence, in a fraction of the time,
// as the word of std::mt19937 is 64 bits wide here.
using MersenneTwister = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                                     0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;
// Draws from 0 to 2^31 - 1: the low 31 bits of each output.
using Generator = std::independent_bits_engine<MersenneTwister, 31, uint32_t>;

// Whitespace-separated decimal integers from standard input, each with an
// optional sign, in the signed 32-bit range. Standard input is read into a
// buffer of one byte, so that nothing is taken from it beyond the character
// that ends the last number.
class Reader {
public:
    // Before a read that would wait for input, `owed` is written out.
    explicit Reader(kit::Writer& owed) : in(1, 0, owed) {}

    // One number and the character that ends it, which must be whitespace or
    // the end of the input.
    int32_t number()
    {
        int c = in.peek();
        for (; kit::isSpace(c); c = in.advance()) {
        }
        if (c == EOF)
            throw kit::InputError(kit::onLine(in.lastLine(), "input ended before the header's two counts"));
        const int32_t n = kit::decimal(c, [this] { return in.advance(); }, [this] { return in.line(); });
        numberLine = in.line();
        if (c != EOF)
            in.skipTo(in.at() + 1); // uses the character that ends it, read already, and reads no further
        return n;
    }

    // The line of the number read last.
    int64_t lineNumber() const { return numberLine; }

private:
    kit::Input in;
    int64_t numberLine = 1;
};

// One case of valueCount values and queryCount ranges, then the closing
// "0 0", each line written as soon as it is drawn.
void writeCase(kit::Writer& out, Generator& draw, int32_t valueCount, int32_t queryCount)
{
    out.line(valueCount, queryCount);
    for (int32_t i = 0; i < valueCount; ++i)
        out.line(static_cast<int32_t>(draw() % valueModulus));
    const auto positions = static_cast<uint32_t>(valueCount); // positive when there are queries
    for (int32_t q = 0; q < queryCount; ++q) {
        const auto a = static_cast<int32_t>(draw() % positions) + 1;
        const auto b = static_cast<int32_t>(draw() % positions) + 1;
        out.line(std::min(a, b), std::max(a, b));
    }
    out.put("\n0 0\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = kit::commandLine(program, argc, argv))
        return *status;
    kit::Writer out(1 << 16);
    try {
        // Seed once, with the wall clock in whole seconds.
        Generator draw(static_cast<uint32_t>(std::time(nullptr)));

        // The header, and the one character after it: the header line's end,
        // or any other whitespace.
        Reader in(out);
        const int32_t valueCount = in.number();
        const int64_t header = in.lineNumber();
        const int32_t queryCount = in.number();
        if (valueCount <= 0 && queryCount > 0)
            throw kit::InputError(kit::onLine(header, std::to_string(queryCount) +
                                                          " queries need at least one value, not " +
                                                          std::to_string(valueCount)));

        writeCase(out, draw, valueCount, queryCount);
        out.flush();
        return 0;
    } catch (...) {
        return kit::stoppedByError(program, out);
    }
}
