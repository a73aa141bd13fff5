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
// The values are padded with -1 to a power-of-two length M. X[i] is one plus
// the slot of the previous occurrence of the value in slot i (0 for a first
// occurrence); a range a..b holds a repeat exactly when the maximum m of X over
// it exceeds a, and slot m - 1 is then the repeat's earlier occurrence. Level j
// of maxTree holds the maxima of X over aligned blocks of 2^j slots, so each
// query reads O(log M) nodes; sparse tables over the level of blocks, for
// short ranges, and over a level near the root, for the widest part of long
// ones, read what they cover in two.
//
// X comes from a hash table whose hash is seeded afresh on every run. A build
// of the table that probes past a budget linear in the case starts again with
// a fresh seed, and after three such builds X comes from a radix sort of the
// slots by value instead: no values, however chosen, make a case slow, and
// the output never depends on the seed.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef UNIQUE_MARKER
#define UNIQUE_MARKER 1
#endif

namespace {

constexpr bool withMarker = UNIQUE_MARKER != 0;
constexpr const char* progname = withMarker ? "unique" : "unique-quiet";
constexpr const char* help = withMarker ?
    "Reads cases from standard input, each a header \"M Q\", M integers and Q\n"
    "ranges \"a b\" of positions, up to the header \"0 0\". Writes for each range\n"
    "\"OK\" when its values are pairwise distinct, otherwise the repeated value\n"
    "whose earlier occurrence in the range lies furthest right, after a marker\n"
    "line where the range holds only first occurrences; an empty line ends each\n"
    "case. Options: --help, --version. Manual: man unique\n" :
    "Reads cases from standard input, each a header \"M Q\", M integers and Q\n"
    "ranges \"a b\" of positions, up to the header \"0 0\". Writes for each range\n"
    "\"OK\" when its values are pairwise distinct, otherwise the repeated value\n"
    "whose earlier occurrence in the range lies furthest right; an empty line\n"
    "ends each case. Options: --help, --version. Manual: man unique-quiet\n";
constexpr std::string_view markerLine = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAa\n";
constexpr int32_t maxValues = int32_t{1} << 30; // the largest padded length
constexpr size_t quotedBytes = 32;             // of a token quoted in a message
constexpr int32_t blockLevel = 5;                // X is read a block of 2^this slots at a time
constexpr int32_t block = int32_t{1} << blockLevel;
constexpr int32_t batch = 32;        // queries read ahead of their answers
constexpr int32_t tableAhead = 16;    // slots whose table entries are fetched ahead
constexpr int32_t cachedLevels = 16; // levels of fewer nodes than 2^this stay in cache
constexpr int32_t nearRows = 6;      // near reads runs of fewer than 2^this blocks
constexpr int32_t topLevels = 12;    // top stands in for the climb over this many levels at the root
constexpr int32_t reservedValues = int32_t{1} << 24; // room asked for before the values are read
constexpr int32_t tableTries = 3;    // tables built, each with a fresh seed, before X is sorted instead
constexpr int64_t probesPerSlot = 8; // a table's probes past the home entries, per slot, at most,
constexpr int64_t probesSlack = 1 << 12; // and this many more

} // namespace

int32_t max(int32_t a, int32_t b)
{
    return b < a ? a : b;
}

namespace {

struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string at(int64_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// A token refused by a message: in double quotes, with the bytes that are not
// printable ASCII, the quote and the backslash escaped, and cut short after
// quotedBytes bytes.
std::string quoted(std::string_view token)
{
    std::string q = "\"";
    for (const char c : token.substr(0, quotedBytes)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u >= 0x20 && u < 0x7f) {
            q += c;
        } else {
            q += "\\x";
            q += "0123456789abcdef"[u >> 4];
            q += "0123456789abcdef"[u & 0xf];
        }
    }
    q += '"';
    if (token.size() > quotedBytes)
        q += "...";
    return q;
}

// Whitespace-separated decimal integers from standard input, each with an
// optional sign, in the signed 32-bit range. Counts lines for messages.
//
// Input is read as it comes, in blocks of what is there. A read that would
// wait for input calls beforeWait first, so that nothing owed for the input
// read so far is held back meanwhile; that is checked only when the bytes at
// hand run low, so that a file or a fast pipe is still read in large blocks.
class Reader {
public:
    std::function<void()> beforeWait = [] {};

    int32_t number()
    {
        const int c = skipSpace();
        if (c == EOF)
            throw InputError(at(lastLine(), "input ended before the closing \"0 0\" line"));
        afterNewline = false;
        // Nearly every token lies whole in the buffer, ended by whitespace.
        const char* s = c == '+' ? p + 1 : p;
        int32_t v = 0;
        const auto [e, ec] = std::from_chars(s, end, v);
        if (ec == std::errc() && e != end && isSpace(*e) && !(c == '+' && *s == '-')) {
            p += e - p;
            return v;
        }
        return slowNumber(c);
    }

    // The line of the number read last.
    int64_t lineNumber() const { return line; }

    // Takes the line end after the closing header: the one character after
    // it, and the LF after a CR. A seekable input is left just past it, so
    // that whatever follows is there for the next reader.
    void leave()
    {
        if (const int c = peek(); c != EOF) {
            ++p;
            if (c == '\r' && peek() == '\n')
                ++p;
        }
        if (end > p)
            lseek(0, -(end - p), SEEK_CUR); // fails harmlessly on a pipe or a terminal
    }

private:
    static constexpr int64_t limit = int64_t{1} << 32; // past either end of the range
    static constexpr ptrdiff_t lookahead = 64;        // longer than any plain number

    static bool isSpace(int c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }

    // Any token, however long, a byte at a time; the bytes of a refused one
    // are kept for its message.
    int32_t slowNumber(int c)
    {
        token.clear();
        const auto take = [&] {
            if (token.size() <= quotedBytes)
                token += static_cast<char>(c);
            c = advance();
        };
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            take();
        }
        int64_t n = 0;
        bool digits = false;
        for (; c >= '0' && c <= '9'; take()) {
            n = std::min<int64_t>(n * 10 + (c - '0'), limit);
            digits = true;
        }
        if (!digits || !(c == EOF || isSpace(c))) {
            while (c != EOF && !isSpace(c) && token.size() <= quotedBytes)
                take();
            throw InputError(at(line, "not a decimal integer: " + quoted(token)));
        }
        if (negative)
            n = -n;
        if (n < INT32_MIN || n > INT32_MAX)
            throw InputError(at(line, "number out of the signed 32-bit range: " + quoted(token)));
        return static_cast<int32_t>(n);
    }

    // Keeps the unread bytes and reads more after them: what is there, or,
    // when no byte is left, whatever comes next.
    void fill()
    {
        if (ended)
            return;
        const bool dry = p == end;
        const size_t kept = static_cast<size_t>(end - p);
        std::memmove(buf.data(), p, kept);
        p = buf.data();
        end = p + kept;
        pollfd f{0, POLLIN, 0};
        if (poll(&f, 1, 0) == 0) { // nothing there yet; an error is left to the read
            if (!dry)
                return;
            beforeWait();
        }
        ssize_t n = 0;
        while ((n = read(0, buf.data() + kept, buf.size() - kept)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            throw InputError(std::string("standard input: ") + std::strerror(errno));
        ended = n == 0;
        end += n;
    }

    int peek()
    {
        if (p == end)
            fill();
        return p == end ? EOF : static_cast<unsigned char>(*p);
    }

    int advance()
    {
        ++p;
        return peek();
    }

    int skipSpace()
    {
        for (;; ++p) {
            if (end - p < lookahead)
                fill();
            if (p == end)
                return EOF;
            const char c = *p;
            if (!isSpace(c))
                return static_cast<unsigned char>(c);
            afterNewline = c == '\n';
            line += afterNewline;
        }
    }

    // At the end of input: the line that holds the last byte.
    int64_t lastLine() const { return afterNewline && line > 1 ? line - 1 : line; }

    std::vector<char> buf = std::vector<char>(1 << 18);
    char* p = buf.data();
    char* end = buf.data();
    bool ended = false;
    int64_t line = 1; // inputs of 2^30 values and queries pass 2^31 lines
    bool afterNewline = false;
    std::string token;
};

// Buffered standard output; a failed write throws OutputError.
class Writer {
public:
    void put(std::string_view s)
    {
        if (buf.size() - n < s.size())
            flush();
        std::memcpy(buf.data() + n, s.data(), s.size());
        n += s.size();
    }

    void line(int32_t v)
    {
        if (buf.size() - n < 16)
            flush();
        char* e = std::to_chars(buf.data() + n, buf.data() + buf.size(), v).ptr;
        *e++ = '\n';
        n = static_cast<size_t>(e - buf.data());
    }

    void flush()
    {
        if (std::fwrite(buf.data(), 1, n, stdout) != n || std::fflush(stdout) != 0)
            throw OutputError(std::string("standard output: ") + std::strerror(errno));
        n = 0;
    }

private:
    std::vector<char> buf = std::vector<char>(1 << 18);
    size_t n = 0;
};

// Asks for the cache line that holds *p, to be read soon. Always inline: the
// compiler may take a call that only asks for lines as one without effect,
// and drop it.
[[gnu::always_inline]] inline void fetch(const int32_t* p)
{
    __builtin_prefetch(p);
}

// The maximum of p[i] over the i of one block with lo <= i <= hi, 0 for none.
[[gnu::always_inline]] inline int32_t blockMaxOf(const int32_t* p, int32_t lo, int32_t hi)
{
    const uint32_t width = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    int32_t m = 0;
    for (int32_t i = 0; i < block; ++i) {
        const bool inside = static_cast<uint32_t>(i) - static_cast<uint32_t>(lo) <= width;
        m = max(m, p[i] & -static_cast<int32_t>(inside));
    }
    return m;
}

// blockMaxOf built for any processor, and on x86-64 also for those with AVX2,
// whose wider lanes halve its time.
int32_t blockMaxBase(const int32_t* p, int32_t lo, int32_t hi)
{
    return blockMaxOf(p, lo, hi);
}
#if defined(__x86_64__)
[[gnu::target("avx2")]] int32_t blockMaxWide(const int32_t* p, int32_t lo, int32_t hi)
{
    return blockMaxOf(p, lo, hi);
}
#endif

// The hash of the table `last`: simple tabulation. Each byte of a value picks
// a random word from a table of its own, and the four words are XORed. The
// family is 3-independent, and with linear probing it costs O(1) expected
// probes per value for every set of values, arithmetic progressions included
// (Patrascu and Thorup, "The power of simple tabulation hashing", 2012). The
// tables, 4 KiB, stay in the first-level cache.
class Tabulation {
public:
    explicit Tabulation(uint64_t seed)
    {
        std::mt19937_64 words(seed);
        for (auto& row : t)
            for (uint32_t& w : row)
                w = static_cast<uint32_t>(words() >> 32);
    }

    uint32_t operator()(int32_t v) const
    {
        const auto x = static_cast<uint32_t>(v);
        return t[0][x & 0xff] ^ t[1][x >> 8 & 0xff] ^ t[2][x >> 16 & 0xff] ^ t[3][x >> 24];
    }

private:
    std::array<std::array<uint32_t, 256>, 4> t;
};

// Seeds for the hash: fresh on every run, so that no input is bad for every
// run; from the clock where the system has no source of entropy. Built with
// UNIQUE_SEED=s, every table takes the one known seed s instead, so that a
// test can craft values that collide in every table the run builds.
class Seeds {
public:
    uint64_t operator()()
    {
#ifdef UNIQUE_SEED
        return UNIQUE_SEED;
#else
        return words();
#endif
    }

private:
    static uint64_t entropy()
    {
        try {
            std::random_device device;
            return uint64_t{device()} << 32 | device();
        } catch (const std::exception&) {
            return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }

#ifndef UNIQUE_SEED
    std::mt19937_64 words{entropy()};
#endif
};

// Maxima of runs of nodes of one level of maxTree, for runs shorter than
// 2^rows nodes: row w holds at i the maximum of the 2^w nodes from node i, so
// that any such run is read as two overlapping runs of 2^w nodes.
class Runs {
public:
    Runs(const int32_t* level, int32_t nodes, int32_t rows) : size(nodes), t(static_cast<size_t>(rows) * nodes)
    {
        std::copy(level, level + size, t.begin());
        for (int32_t w = 1; w < rows; ++w)
            for (int32_t i = 0; i + (1 << w) <= size; ++i)
                t[at(w, i)] = max(t[at(w - 1, i)], t[at(w - 1, i + (1 << (w - 1)))]);
    }

    // The maximum of nodes i..j-1, for i < j.
    int32_t over(int32_t i, int32_t j) const
    {
        const auto [x, y] = halves(i, j);
        return max(t[x], t[y]);
    }

    // Asks for the two entries that over(i, j) reads; inline like fetch().
    [[gnu::always_inline]] void fetch(int32_t i, int32_t j) const
    {
        const auto [x, y] = halves(i, j);
        __builtin_prefetch(&t[x]);
        __builtin_prefetch(&t[y]);
    }

private:
    size_t at(int32_t w, int32_t i) const { return static_cast<size_t>(w) * static_cast<size_t>(size) + static_cast<size_t>(i); }

    // The entries of the two runs of 2^w nodes that cover nodes i..j-1.
    [[gnu::always_inline]] std::pair<size_t, size_t> halves(int32_t i, int32_t j) const
    {
        const int32_t w = std::bit_width(static_cast<uint32_t>(j - i)) - 1;
        return {at(w, i), at(w, j - (1 << w))};
    }

    int32_t size;
    std::vector<int32_t> t;
};

void report(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", progname, what.c_str());
}

// The command line: nothing, or --help or --version alone. Returns the exit
// status when the run ends with it.
std::optional<int> commandLine(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    const std::string_view arg = argv[1];
    if (argc > 2 || (arg != "--help" && arg != "--version")) {
        std::fprintf(stderr, "usage: %s < input\n", progname);
        return 1;
    }
    if (arg == "--help")
        std::printf("usage: %s < input\n%s", progname, help);
    else
        std::printf("%s (unique-kit) %s\n", progname, KIT_VERSION);
    if (std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "%s: standard output: %s\n", progname, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = commandLine(argc, argv))
        return *status;
    // The block maximum this processor runs.
#if defined(__x86_64__)
    const auto blockMax = __builtin_cpu_supports("avx2") ? blockMaxWide : blockMaxBase;
#else
    const auto blockMax = blockMaxBase;
#endif
    Seeds seeds;
    Tabulation hash(seeds());
    Reader in;
    Writer out;
    const auto flushOnWait = [&] { out.flush(); };
    in.beforeWait = flushOnWait;
    int32_t M = 0;
    int32_t Q = 0;
    int64_t header = 0;
    std::string failure;
    try {
        for (;;) {
            // The header; "0 0" ends the run.
            M = in.number();
            header = in.lineNumber();
            Q = in.number();
            if (M == 0 && Q == 0)
                break;
            if (M > maxValues)
                throw InputError(at(header, "a case of " + std::to_string(M) +
                                                " values is over the limit of " +
                                                std::to_string(maxValues)));

            // The values, padded with -1 to a power-of-two length. Room for
            // the padded length, up to 2^24 slots, is asked for at once where
            // the system grants it, so that the values are seldom copied as
            // they grow. Only what the values fill is touched; a header may
            // claim more values than follow, so a refusal is no error yet.
            const int32_t padded = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(max(M, 1))));
            std::vector<int32_t> raw;
            try {
                raw.reserve(static_cast<size_t>(std::min(padded, reservedValues)));
            } catch (const std::bad_alloc&) {
            }
            for (int32_t i = 0; i < M; ++i)
                raw.push_back(in.number());
            const size_t values = raw.size();
            raw.resize(static_cast<size_t>(padded), -1);
            M = padded;

            // maxTree holds the levels one after another from the root: level j
            // has M >> j nodes and starts at index M >> j, so that the halves
            // of node k are nodes 2k and 2k + 1 and X, level 0, starts at M.
            // Index 0 is unused. In front of it lies room that, with the upper
            // levels' place, holds the table `last` while X is built.
            const size_t slots = std::max<size_t>(M, (values + 1) * 4 / 3 + 1);
            const size_t room = slots - static_cast<size_t>(M);
            const auto store = std::make_unique_for_overwrite<int32_t[]>(room + 2 * static_cast<size_t>(M) + block);
            // Blocks of X start on cache lines.
            const size_t skew = (reinterpret_cast<uintptr_t>(store.get() + room + M) / sizeof(int32_t)) % block;
            int32_t* const maxTree = store.get() + room + (block - skew) % block;
            int32_t* const X = maxTree + M;
            const int32_t mSize = std::countr_zero(static_cast<uint32_t>(M));

            // Level 0: X[i] is one plus the previous slot holding raw[i]. Each
            // filler slot after the first follows another -1, so only the
            // first `hashed` slots need looking up; the rest follow at once.
            {
                const int32_t hashed = static_cast<int32_t>(std::min(static_cast<size_t>(M), values + 1));
                int32_t* const last = maxTree - room;

                // The open-addressed table `last`, probed linearly, holds one
                // plus the latest slot of each value seen so far, 0 in an
                // unused entry. One plus a slot needs the low `idxBits` bits of
                // an entry; the bits above them, short of the sign, hold a tag
                // from the value's hash, so that most entries of other values
                // are passed over without reading their slot's value. A build
                // gives up once its probes past the home entries exceed a
                // budget that random values almost never reach, so that values
                // crafted against a table cost little before the next.
                const int32_t idxBits = std::bit_width(static_cast<uint32_t>(M));
                const int32_t idxMask = static_cast<int32_t>((uint32_t{1} << idxBits) - 1);
                const uint32_t tagMask = (uint32_t{1} << (31 - idxBits)) - 1;
                auto viaTable = [&] {
                    std::fill(last, last + slots, 0);
                    auto home = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} * slots >> 32); };
                    auto tag = [&](uint32_t h) { return static_cast<int32_t>((h & tagMask) << idxBits); };
                    int64_t budget = probesPerSlot * hashed + probesSlack;
                    // Each slot's hash is worked out once, when the slot is
                    // `span` ahead, and kept in `hashes` until its turn.
                    constexpr int32_t span = 2 * tableAhead;
                    std::array<uint32_t, span> hashes;
                    for (int32_t i = 0; i < std::min(hashed, span); ++i)
                        hashes[static_cast<size_t>(i)] = hash(raw[i]);
                    for (int32_t i = 0; i < hashed; ++i) {
                        // Fetch ahead the table entry of a later slot and, once
                        // that is at hand, the slot it names, to compare values.
                        uint32_t& slotHash = hashes[static_cast<size_t>(i % span)];
                        const uint32_t hv = slotHash;
                        if (i + span < hashed) {
                            slotHash = hash(raw[i + span]);
                            fetch(&last[home(slotHash)]);
                        }
                        if (i + tableAhead < hashed) {
                            const uint32_t h = hashes[static_cast<size_t>((i + tableAhead) % span)];
                            if (const int32_t e = last[home(h)]; e != 0 && (e & ~idxMask) == tag(h))
                                fetch(&raw[(e & idxMask) - 1]);
                        }
                        const int32_t v = raw[i];
                        const int32_t t = tag(hv);
                        size_t h = home(hv);
                        int32_t e = 0;
                        while ((e = last[h]) != 0 && ((e & ~idxMask) != t || raw[(e & idxMask) - 1] != v)) {
                            if (--budget < 0)
                                return false;
                            h = h + 1 == slots ? 0 : h + 1;
                        }
                        X[i] = e & idxMask;
                        last[h] = t | (i + 1);
                    }
                    return true;
                };

                // Whatever the values: the slots in the order of their values
                // by a stable radix sort on the values' four bytes, from slot
                // order, so that equal values stand in slot order and each
                // slot follows the one before it. The table's room holds the
                // slots, X's own the sort's other half, and 4 passes end where
                // they began. O(hashed) time.
                auto viaSort = [&] {
                    int32_t* s = last;
                    int32_t* t = X;
                    std::array<std::array<int32_t, 257>, 4> starts{};
                    for (int32_t i = 0; i < hashed; ++i)
                        for (size_t d = 0; d < 4; ++d)
                            ++starts[d][(static_cast<uint32_t>(raw[i]) >> (8 * d) & 0xff) + 1];
                    std::iota(s, s + hashed, 0);
                    for (size_t d = 0; d < 4; ++d) {
                        std::partial_sum(starts[d].begin(), starts[d].end(), starts[d].begin());
                        for (int32_t k = 0; k < hashed; ++k)
                            t[starts[d][static_cast<uint32_t>(raw[s[k]]) >> (8 * d) & 0xff]++] = s[k];
                        std::swap(s, t);
                    }
                    for (int32_t k = 0; k < hashed; ++k)
                        X[s[k]] = k > 0 && raw[s[k - 1]] == raw[s[k]] ? s[k - 1] + 1 : 0;
                };

                // A table that gives up is built again with a fresh seed,
                // which serves the later cases too; after tableTries tables
                // the slots are sorted.
                bool built = viaTable();
                for (int32_t k = 1; k < tableTries && !built; ++k) {
                    hash = Tabulation(seeds());
                    built = viaTable();
                }
                if (!built)
                    viaSort();
                std::iota(X + hashed, X + M, hashed);
            }
            // Level j: maxima of pairs of level j - 1.
            for (int32_t k = M - 1; k >= 1; --k)
                maxTree[k] = max(maxTree[2 * k], maxTree[2 * k + 1]);

            // Runs of nodes read in two steps instead of climbing: `near`
            // over the level of blocks, for the blocks between the ends of a
            // range that spans fewer than 2^nearRows of them, and `top` over
            // the level of at most 2^topLevels nodes, where the climb of a
            // wider range ends. With a tree smaller than a block, near is
            // empty and top's level is the root.
            const int32_t blocks = M >= block ? M / block : 0;
            const Runs near(maxTree + blocks, blocks, std::min(nearRows, static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(blocks)))));
            const int32_t topLevel = M >= block ? std::max(blockLevel, mSize - topLevels) : mSize;
            const int32_t topSize = M >> topLevel;
            const Runs top(maxTree + topSize, topSize, std::bit_width(static_cast<uint32_t>(topSize)));

            // The queries, a batch at a time: reading a batch fetches the nodes
            // its ranges need, so that answering it seldom waits for memory. A
            // start below 1 counts as 1; an end below 1 gives a reversed range.
            // Ends past the last slot act as the last slot. The first
            // `pending` of qa and qb are read and not yet answered; before
            // the input is waited for they are answered and written, whatever
            // their number.
            int32_t pending = 0;
            std::array<int32_t, batch> qa, qb, qm;
            auto answer = [&, tree = static_cast<const int32_t*>(maxTree)] {
                const int32_t n = std::exchange(pending, 0);
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t a = qa[k], b = qb[k];
                    int32_t m = 0;
                    if (a <= b) {
                        // The maximum of X over slots a..b: the blocks of X
                        // that hold a and b are read whole, and the blocks
                        // between them through the nodes that cover exactly
                        // those, climbing from the level of blocks. At each
                        // level that is the node just inside either end, when
                        // that end is its right or left half; masks stand in
                        // for branches. What is left at the level of top is
                        // read there. A tree smaller than a block is climbed
                        // from its slots.
                        uint32_t l = static_cast<uint32_t>(a + M), r = static_cast<uint32_t>(b + M) + 1;
                        if (M >= block) {
                            const int32_t first = a / block, second = b / block;
                            m = max(blockMax(X + first * block, a - first * block, b - first * block),
                                    blockMax(X + second * block, a - second * block, b - second * block));
                            l = static_cast<uint32_t>(blocks + first + 1);
                            r = static_cast<uint32_t>(blocks + second);
                            if (const int32_t inner = second - first - 1; inner < 1 << nearRows) {
                                if (inner > 0)
                                    m = max(m, near.over(first + 1, second));
                                l = r; // nothing is left to climb
                            }
                        }
                        // Below the level of top, l and r lie past its last
                        // node, 2 topSize - 1, unless the range is empty.
                        for (; l < r && r > static_cast<uint32_t>(2 * topSize); l = (l + 1) >> 1, r >>= 1) {
                            m = max(m, tree[l] & -static_cast<int32_t>(l & 1));
                            m = max(m, tree[r - 1] & -static_cast<int32_t>(r & 1));
                        }
                        if (l < r)
                            m = max(m, top.over(static_cast<int32_t>(l) - topSize, static_cast<int32_t>(r) - topSize));
                    } else if (a == 0) {
                        m = X[0]; // b is -1: no node splits the range
                    } else {
                        // A reversed range splits where a and b part; X is
                        // taken on either side of that boundary z.
                        const int32_t h = std::bit_width(static_cast<uint32_t>(a ^ max(b, 0))) - 1;
                        const int32_t z = a >> h << h;
                        m = max(X[z - 1], X[z]);
                    }
                    qm[k] = m;
                    if (a < m)
                        fetch(&raw[m - 1]);
                }
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t m = qm[k];
                    if (withMarker && m == 0)
                        out.put(markerLine);
                    if (qa[k] >= m)
                        out.put("OK\n");
                    else
                        out.line(raw[m - 1]);
                }
            };
            in.beforeWait = [&] {
                answer();
                out.flush();
            };
            try {
                for (int32_t q = 0; q < Q; ++q) {
                    const int32_t a = std::min(max(in.number(), 1) - 1, M - 1);
                    const int32_t b = std::min(max(in.number(), 0) - 1, M - 1);
                    const int32_t k = pending++;
                    qa[k] = a;
                    qb[k] = b;
                    const int32_t ends[] = {a, max(b, 0)};
                    const int32_t inner = ends[1] / block - ends[0] / block - 1;
                    for (const int32_t e : ends) {
                        for (int32_t i = 0; i < std::min(M, block); i += 16)
                            fetch(&X[e / block * block + i]);
                        if (inner >= 1 << nearRows)
                            for (int32_t j = blockLevel; j <= mSize - cachedLevels; ++j)
                                fetch(&maxTree[(e + M) >> j]);
                    }
                    if (inner > 0 && inner < 1 << nearRows)
                        near.fetch(ends[0] / block + 1, ends[1] / block);
                    if (pending == batch)
                        answer();
                }
            } catch (const InputError&) {
                answer();
                throw;
            }
            answer();
            in.beforeWait = flushOnWait;
            out.put("\n");
        }
        in.leave();
        out.flush();
        return 0;
    } catch (const InputError& e) {
        failure = e.what();
    } catch (const std::bad_alloc&) {
        failure = at(header, "not enough memory for the case that starts here");
    } catch (const OutputError& e) {
        report(e.what());
        return 1;
    }
    // Keep the answers of the queries read so far, then say what stopped the run.
    try {
        out.flush();
    } catch (const OutputError& e) {
        report(e.what());
    }
    report(failure);
    return 1;
}
