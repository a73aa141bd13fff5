// grille: prints the working matrix of a turning grille four times per case.
//
// Reads cases from standard input until a case of side 0. A case is a side d,
// then d grille rows and d text rows, one line each; a '0' at column j of a
// grille row marks a hole there. The grille is stored in holes and the text in
// text, and neither is read back: they keep the puzzle as read, the holes of
// every case so far and the latest text, for a step that decodes it, which
// this program does not take. The working matrix A is printed four times,
// each print followed by a quarter turn anticlockwise into its other plane,
// announced by the turn line "0 -> 1" or "1 -> 0". A only ever holds 0 bytes,
// so the output depends on the sides alone: a side d of 1 to 1000 writes
// 4 * d * (d + 1) + 28 bytes, a side of 0 or less only the four turn lines.
// The case of side 0 is printed too and ends the run: nothing after its line
// end is read, and a seekable input is left just past it.
//
// The reads follow the C library's "%d" and "%[^\n]" conversions:
// - The side skips white space, empty lines included, and takes an optional
//   sign and the digits after it; exactly one character after it is dropped,
//   normally its line end, so anything else on that line is the first row.
//   A CR and the LF after it count as one character there.
//   Without a digit the read fails: a sign stays consumed, the character that
//   stopped the read is the one dropped, and the case runs with the previous
//   side (-1 before any).
// - A row takes every character up to the next line end into buf with a
//   terminating 0, and the line end is dropped; a CR just before the line
//   end belongs to the line end, so that CRLF input reads as LF input. An
//   empty line fails that read and leaves buf as it was, so it repeats the
//   last non-empty row; the bytes of buf past a short row's terminator are
//   what longer rows left there. At the end of input a row read leaves buf as
//   it was too.
// - holes is never cleared: a hole read in any case stays set.
// Refused, with the input line in the message and exit status 1 after all
// earlier output: the end of input where a side is due, a side over 1000, a
// number out of the signed 32-bit range, a row of more than 1000 characters;
// the message of a row also names its case and the line where it starts.
// A failed write to standard output also ends the run with status 1.

#include "../common/filter.hpp"
#include "../common/input.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool holes[1001][1001];
char text[1000][1000];
char A[2][1000][1000];
char buf[1001];
int32_t d = -1;

constexpr kit::Program program{
    "grille",
    "Reads cases from standard input, each a side d, d grille rows and d text\n"
    "rows, up to the side 0. Writes for each case its working matrix four times,\n"
    "d lines of d bytes 0x00, each print followed by a quarter turn and its turn\n"
    "line \"0 -> 1\" or \"1 -> 0\". Options: --help, --version. Manual: man grille\n"};
// Built with GRILLE_PATTERN=1, each case starts its working matrix from a
// pattern of bytes instead of zeros, so that a test can see where the turns
// move every cell; nothing else differs.
#ifndef GRILLE_PATTERN
#define GRILLE_PATTERN 0
#endif
constexpr bool withPattern = GRILLE_PATTERN != 0;
constexpr int32_t maxSide = 1000;
constexpr size_t maxRow = sizeof buf - 1;

kit::Writer out(1 << 16);

// Standard input as grille reads it, on top of the kit's input: a side as
// "%d" reads it and a row as "%[^\n]" does. The line end after each is
// dropped by dropLineEnd(), and leave() gives back what is left unread.
class Reader : public kit::Input {
public:
    // Before a read that would wait for input, the output written so far is
    // flushed, so that nothing owed for the input read is held back.
    explicit Reader(kit::Writer& owed) : Input(1 << 16, 0, owed) {}

    // "%d": white space skipped, then an optional sign and decimal digits.
    // Without a digit there is no number; a sign stays consumed, the character
    // after it does not.
    std::optional<int32_t> number()
    {
        int c = peek();
        for (; c != EOF && kit::isSpace(c); c = advance()) {
        }
        kit::Token token;
        if (c == '+' || c == '-') {
            token.sign(c);
            c = advance();
        }
        if (c == EOF)
            throw kit::InputError(kit::onLine(lastLine(), "input ended before the closing side 0"));
        for (; c >= '0' && c <= '9'; c = advance())
            token.digit(c);
        if (!token.hasDigits())
            return std::nullopt;
        return token.value(line());
    }

    // "%[^\n]" into buf: the characters up to the next line end, at least
    // one, then a terminating 0; a CR just before the line end belongs to
    // the line end. An empty line or the end of input leaves buf as it was.
    // The line end is left unread.
    void row()
    {
        const auto tooLong = [&] {
            return kit::InputError(kit::onLine(line(), "a row of more than " + std::to_string(maxRow) + " characters"));
        };
        const char first = buf[0]; // put back when the row is a lone CR
        size_t n = 0;
        bool newline = false;
        while (!newline && peek() != EOF) {
            const char* from = at();
            const char* to = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end() - from)));
            newline = to != nullptr;
            if (!newline)
                to = end();
            const size_t k = static_cast<size_t>(to - from);
            if (n + k > maxRow + 1) // room for a CR at the end
                throw tooLong();
            std::memcpy(buf + n, from, k);
            n += k;
            skipTo(to);
        }
        if (newline && n > 0 && buf[n - 1] == '\r')
            buf[--n] = first;
        if (n > maxRow)
            throw tooLong();
        if (n > 0)
            buf[n] = 0;
    }
};

// An 8 by 8 block of cells as eight 64-bit words, word a holding row a of the
// block with column k in byte k (on little-endian machines).
using Block = std::array<uint64_t, 8>;

// Transposes a block in three rounds: round s swaps the s-byte units at odd
// positions of word a with those at even positions of word a + s, for each
// word a whose bit s is clear. Afterwards word k holds column k.
constexpr void transpose(Block& w)
{
    constexpr std::array<uint64_t, 3> evenUnits = {0x00ff00ff00ff00ff, 0x0000ffff0000ffff, 0x00000000ffffffff};
    for (size_t r = 0, s = 1; r < 3; ++r, s *= 2)
        for (size_t a = 0; a < 8; ++a)
            if ((a & s) == 0) {
                const uint64_t t = ((w[a] >> (8 * s)) ^ w[a + s]) & evenUnits[r];
                w[a + s] ^= t;
                w[a] ^= t << (8 * s);
            }
}

// The 8 cells from p as a word, and a word back as 8 cells.
constexpr uint64_t load(const char* p)
{
    std::array<char, 8> bytes{};
    std::copy_n(p, 8, bytes.begin());
    return std::bit_cast<uint64_t>(bytes);
}

constexpr void store(char* p, uint64_t w)
{
    const auto bytes = std::bit_cast<std::array<char, 8>>(w);
    std::copy_n(bytes.begin(), 8, p);
}

// A quarter turn anticlockwise of the top-left square of side s of `from`
// into `to`: cell (i, j) goes to (s - 1 - j, i). With `blocks`, as on
// little-endian machines, whole 8 by 8 blocks move as words: block (i0, j0),
// transposed, is stored word k as row s - 1 - j0 - k of `to`, from column i0.
// All other cells move one at a time.
template <class Plane>
constexpr void quarterTurn(const Plane& from, Plane& to, int32_t s,
                           bool blocks = std::endian::native == std::endian::little)
{
    const size_t n = s > 0 ? static_cast<size_t>(s) : 0;
    const size_t e = blocks ? n - n % 8 : 0;
    for (size_t i0 = 0; i0 < e; i0 += 8)
        for (size_t j0 = 0; j0 < e; j0 += 8) {
            Block w{};
            for (size_t a = 0; a < 8; ++a)
                w[a] = load(&from[i0 + a][j0]);
            transpose(w);
            for (size_t k = 0; k < 8; ++k)
                store(&to[n - 1 - j0 - k][i0], w[k]);
        }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i < e ? e : 0; j < n; ++j)
            to[n - 1 - j][i] = from[i][j];
}

// The block moves, checked where the compiler runs them, on cells that all
// differ. A block of the bytes 0 to 63 in row order, transposed, holds them
// in column order, and transposed again is what it was.
constexpr bool transposes()
{
    Block w{}, t{};
    for (size_t a = 0; a < 8; ++a)
        for (size_t k = 0; k < 8; ++k) {
            w[a] |= uint64_t{8 * a + k} << (8 * k);
            t[k] |= uint64_t{8 * a + k} << (8 * a);
        }
    Block u = w;
    transpose(u);
    if (u != t)
        return false;
    transpose(u);
    return u == w;
}
static_assert(transposes());

// A turn of a square of side s, up to 16, with whole blocks and a tail of
// single cells where s is no multiple of 8, or with every cell moved alone,
// sends each cell where a quarter turn anticlockwise must, and writes nothing
// outside the square.
constexpr bool turns(int32_t s, bool blocks)
{
    using Square = std::array<std::array<char, 16>, 16>;
    Square from{}, to{};
    for (size_t i = 0; i < 16; ++i)
        for (size_t j = 0; j < 16; ++j) {
            from[i][j] = static_cast<char>(16 * i + j);
            to[i][j] = static_cast<char>(255 - (16 * i + j));
        }
    quarterTurn(from, to, s, blocks);
    // Cell (i, j) of the turn is cell (j, s - 1 - i) of the square.
    for (size_t i = 0; i < 16; ++i)
        for (size_t j = 0; j < 16; ++j) {
            const bool inside = i < static_cast<size_t>(s) && j < static_cast<size_t>(s);
            const char want = inside ? from[j][static_cast<size_t>(s) - 1 - i] : static_cast<char>(255 - (16 * i + j));
            if (to[i][j] != want)
                return false;
        }
    return true;
}
static_assert(turns(16, true) && turns(13, true) && turns(8, true) && turns(7, true) && turns(1, true) &&
              turns(0, true));
static_assert(turns(16, false) && turns(13, false) && turns(1, false) && turns(0, false));

// A quarter turn anticlockwise of the working matrix, from plane cur into the
// other plane, which cur then names. The turn line is written before any
// cell moves.
void rotate(int32_t& cur)
{
    const int32_t oth = (cur + 1) % 2;
    out.number(cur); // "%d -> %d\n"
    out.put(" -> ");
    out.number(oth);
    out.put("\n");
    quarterTurn(A[cur], A[oth], d);
    cur = oth;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = kit::commandLine(program, argc, argv))
        return *status;
    kit::CaseAt cases("which starts on line");
    try {
        Reader in(out);
        for (;;) {
            int32_t cur = 0;

            // The side; a failed read keeps the previous one.
            if (const std::optional<int32_t> n = in.number()) {
                if (*n > maxSide)
                    throw kit::InputError(kit::onLine(in.line(), "a side of " + std::to_string(*n) +
                                                                     " is over the limit of " +
                                                                     std::to_string(maxSide)));
                d = *n;
            }
            cases.enter(in.line());
            in.dropLineEnd();

            for (int32_t i = 0; i < d; ++i)
                for (int32_t j = 0; j < d; ++j)
                    A[cur][i][j] = withPattern ? static_cast<char>((i + 16 * j) % 251) : char{0};

            // The grille: a '0' marks a hole; none is ever cleared.
            for (int32_t i = 0; i < d; ++i) {
                in.row();
                in.dropLineEnd();
                for (int32_t j = 0; j < d; ++j)
                    holes[i][j] |= buf[j] == '0';
            }

            // The text: d bytes of buf per row, whatever they are.
            for (int32_t i = 0; i < d; ++i) {
                in.row();
                in.dropLineEnd();
                std::copy_n(buf, d, text[i]);
            }

            for (int32_t k = 0; k < 4; ++k) {
                for (int32_t i = 0; i < d; ++i) {
                    out.put(std::string_view(A[cur][i], static_cast<size_t>(d)));
                    out.put("\n");
                }
                rotate(cur);
            }

            cases.leave();
            if (d == 0)
                break;
        }
        in.leave();
        out.flush();
        return 0;
    } catch (const kit::InputError& e) {
        return kit::stopped(program, out, cases.told(e.what()));
    } catch (...) {
        return kit::stoppedByError(program, out);
    }
}
