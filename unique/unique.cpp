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
// it exceeds a, and slot m - 1 is then the repeat's earlier occurrence. X is
// read a block of 16 slots, one cache line, at a time: a range reads the
// blocks of its two ends, and the maxima of the blocks between them come from
// the block maxima, their maxima from the start and to the end of each
// superblock of 64 blocks, and a sparse table over the superblocks. So a query
// reads a handful of cache lines, whatever its width. Queries are answered a
// chunk at a time, in the order of their ends when the case is larger than
// the cache, and every plan's memory is fetched ahead of its answer.
//
// X comes from a hash table whose hash is seeded afresh on every run. A build
// of the table that probes past a budget linear in the case starts again with
// a fresh seed, and after three such builds X comes from a radix sort of the
// slots by value instead: no values, however chosen, make a case slow, and
// the output never depends on the seed.

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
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
// Built with UNIQUE_SORT_FROM=1, every case takes its queries in the order of
// their ends, so that the tests run that path on small cases too.
#ifndef UNIQUE_SORT_FROM
#define UNIQUE_SORT_FROM (1 << 22)
#endif
#ifndef UNIQUE_BASE_ISA
#define UNIQUE_BASE_ISA 0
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
constexpr int32_t block = 16;   // X is read a block, one cache line, at a time
constexpr int32_t span = 64;    // blocks in a superblock
constexpr int32_t lead = 16;    // queries between a plan, its maximum and its value
constexpr int32_t chunkLeast = 1 << 10; // queries in a chunk, at least,
constexpr int32_t chunkMost = 1 << 18;  // and at most
constexpr int32_t sortFrom = UNIQUE_SORT_FROM; // slots of a case whose queries are taken in the order of their ends
constexpr int32_t bucketBits = 16;      // the order of ends is that of 2^this parts of the case
constexpr int32_t tableAhead = 16; // slots whose table entries are fetched ahead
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

std::string onLine(int64_t line, const std::string& what)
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
// optional sign, in the signed 32-bit range.
//
// Input is read as it comes, in blocks of what is there. A read that would
// wait for input calls beforeWait first, so that nothing owed for the input
// read so far is held back meanwhile; that is checked only when the bytes at
// hand run low, so that a file or a fast pipe is still read in large blocks.
//
// A plain number is parsed 8 bytes at a time. Lines are counted as a block
// is let go, and when a header or a message asks for one, from where the
// last count stopped.
class Reader {
public:
    std::function<void()> beforeWait = [] {};

    // Nearly every number stands whole in the buffer after one whitespace
    // byte, has at most 15 digits and ends at whitespace: that is read here,
    // and anything else by general().
    [[gnu::always_inline]] int32_t number()
    {
        const char* s = p;
        if (end - s < lookahead) [[unlikely]]
            return general();
        auto c = static_cast<unsigned char>(*s);
        if (isSpace(c))
            c = static_cast<unsigned char>(*++s);
        const bool negative = c == '-';
        s += c == '+' || c == '-';
        const uint64_t w = load(s);
        const int32_t n = digits(w);
        uint64_t v = 0;
        int32_t length = n;
        if (n < 8) {
            v = valueOf(w, n);
        } else {
            const uint64_t w2 = load(s + 8);
            const int32_t n2 = digits(w2);
            v = valueOf(w, 8) * tens[static_cast<size_t>(n2)] + valueOf(w2, n2);
            length += n2;
        }
        const char* e = s + length;
        if (length == 0 || length == 16 || !isSpace(static_cast<unsigned char>(*e)) ||
            v > uint64_t{INT32_MAX} + negative) [[unlikely]]
            return general();
        p = e;
        return static_cast<int32_t>(negative ? 0 - v : v);
    }

    // The line of the number read last.
    int64_t lineNumber() { return lineAt(p); }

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
    static constexpr size_t size = 1 << 18;
    static constexpr uint64_t ones = 0x0101010101010101;
    static constexpr std::array<uint64_t, 9> tens = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

    static bool isSpace(int c) { return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t'; }

    // The 8 bytes from s, the first in the lowest byte; the buffer has room
    // for them past its end, where they are not part of the input.
    static uint64_t load(const char* s)
    {
        uint64_t w = 0;
        std::memcpy(&w, s, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        return w;
    }

    // How many of the bytes of w, from the first, are digits.
    static int32_t digits(uint64_t w)
    {
        const uint64_t x = w ^ (ones * '0'); // digits become 0 to 9
        // The high bit of each byte that is no digit: 0x76 lifts 10 and above
        // to it; a carry out of a byte only reaches bytes after a non-digit.
        const uint64_t other = ((x + ones * 0x76) | x) & (ones * 0x80);
        return other ? std::countr_zero(other) >> 3 : 8;
    }

    // The value of the first n digits of w, 0 <= n <= 8: shifted so that
    // they are the last of 8, behind zeros, then combined in pairs.
    static uint64_t valueOf(uint64_t w, int32_t n)
    {
        uint64_t x = n > 0 ? (w ^ (ones * '0')) << (8 * (8 - n)) : 0;
        x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ff;
        x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffff;
        return (x * 10000 + (x >> 32)) & 0xffffffff;
    }

    // Any number, past any whitespace, however long, a byte at a time; the
    // bytes of a refused token are kept for its message.
    int32_t general()
    {
        int c = skipSpace();
        if (c == EOF)
            throw InputError(onLine(lastLine(), "input ended before the closing \"0 0\" line"));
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
        while (c >= '0' && c <= '9') {
            n = std::min<int64_t>(n * 10 + (c - '0'), limit);
            digits = true;
            take();
        }
        if (!digits || !(c == EOF || isSpace(c))) {
            while (c != EOF && !isSpace(c) && token.size() <= quotedBytes)
                take();
            throw InputError(onLine(lineAt(p), "not a decimal integer: " + quoted(token)));
        }
        if (negative)
            n = -n;
        if (n < INT32_MIN || n > INT32_MAX)
            throw InputError(onLine(lineAt(p), "number out of the signed 32-bit range: " + quoted(token)));
        return static_cast<int32_t>(n);
    }

    // Keeps the unread bytes and reads more after them: what is there, or,
    // when no byte is left, whatever comes next.
    void fill()
    {
        if (ended)
            return;
        const bool dry = p == end;
        lineAt(p); // the bytes before p are about to go
        const size_t kept = static_cast<size_t>(end - p);
        std::memmove(io.get(), p, kept);
        p = io.get();
        end = p + kept;
        counted = p;
        pollfd f{0, POLLIN, 0};
        if (poll(&f, 1, 0) == 0) { // nothing there yet; an error is left to the read
            if (!dry)
                return;
            beforeWait();
        }
        ssize_t n = 0;
        while ((n = read(0, io.get() + kept, size - kept)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            throw InputError(std::string("standard input: ") + std::strerror(errno));
        ended = n == 0;
        end += n;
        if (n > 0)
            endsLine = end[-1] == '\n';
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
            if (end - p < lookahead) {
                fill();
                if (p == end)
                    return EOF;
            }
            if (const auto c = static_cast<unsigned char>(*p); !isSpace(c))
                return c;
        }
    }

    // The line that holds the byte at q, at or past where the count stopped.
    // Line ends are summed in byte-wide counters, up to 255 times 32 bytes at
    // a time, which the compiler keeps in vector lanes.
    int64_t lineAt(const char* q)
    {
        while (q - counted >= 32) {
            const ptrdiff_t rounds = std::min<ptrdiff_t>((q - counted) / 32, 255);
            std::array<uint8_t, 32> sums{};
            for (ptrdiff_t k = 0; k < rounds; ++k, counted += 32)
                for (size_t i = 0; i < 32; ++i)
                    sums[i] = static_cast<uint8_t>(sums[i] + (counted[i] == '\n'));
            lines += std::accumulate(sums.begin(), sums.end(), int64_t{0});
        }
        lines += std::count(counted, q, '\n');
        counted = q;
        return lines + 1;
    }

    // At the end of input: the line that holds the last byte.
    int64_t lastLine() { return lineAt(end) - (endsLine && lines > 0); }

    // The bytes read and not yet used, with room past their end for load().
    std::unique_ptr<char[]> io = std::make_unique<char[]>(size + lookahead);
    const char* p = io.get();
    const char* end = io.get();
    const char* counted = io.get(); // lines are counted up to here
    int64_t lines = 0;               // line ends before `counted`; 2^30 values and queries pass 2^31
    bool ended = false;
    bool endsLine = false; // the last byte read so far is a line end
    std::string token;
};

// Buffered standard output; a failed write throws OutputError.
class Writer {
public:
    void put(std::string_view s)
    {
        if (io.size() - n < s.size())
            flush();
        std::memcpy(io.data() + n, s.data(), s.size());
        n += s.size();
    }

    void line(int32_t v)
    {
        if (io.size() - n < longestLine)
            flush();
        char* e = std::to_chars(io.data() + n, io.data() + io.size(), v).ptr;
        *e++ = '\n';
        n = static_cast<size_t>(e - io.data());
    }

    void flush()
    {
        if (std::fwrite(io.data(), 1, n, stdout) != n || std::fflush(stdout) != 0)
            throw OutputError(std::string("standard output: ") + std::strerror(errno));
        n = 0;
    }

private:
    static constexpr size_t longestLine = 12; // "-2147483648\n"

    std::vector<char> io = std::vector<char>(1 << 18);
    size_t n = 0;
};

// Memory for the large arrays of a case. Arrays of 2 MiB or more start on a
// 2 MiB boundary and ask for huge pages, so that the scattered reads of the
// queries seldom miss the TLB; where the system has none, or refuses, they
// keep ordinary pages. Smaller arrays start on a cache line.
void* pages(size_t bytes)
{
    constexpr size_t huge = size_t{1} << 21;
    const size_t align = bytes >= huge ? huge : 64;
    const size_t rounded = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, std::max(rounded, align));
    if (p == nullptr)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (align == huge)
        madvise(p, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
#endif
    return p;
}

// pages() as an allocator, for arrays that grow.
template <class T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(pages(n * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    bool operator==(const PageAllocator&) const = default;
};

template <class T> using Array = std::vector<T, PageAllocator<T>>;

// An array of n values from pages(), not initialized.
template <class T> class Pages {
public:
    explicit Pages(size_t n) : p(static_cast<T*>(pages(n * sizeof(T)))) {}
    T* get() const { return p.get(); }

private:
    struct Free {
        void operator()(T* q) const { std::free(q); }
    };
    std::unique_ptr<T[], Free> p;
};

// An array of n int32_t zeros. A large one is mapped afresh from the system,
// whose new pages read as zeros, so that pages no entry is written to are
// never touched; ordinary pages, as its entries are written far apart.
class Zeros {
public:
    explicit Zeros(size_t n) : bytes(n * sizeof(int32_t))
    {
        if (bytes >= mapFrom) {
            void* q = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (q == MAP_FAILED)
                throw std::bad_alloc();
            p = static_cast<int32_t*>(q);
        } else {
            p = static_cast<int32_t*>(pages(bytes));
            std::fill(p, p + n, 0);
        }
    }

    Zeros(const Zeros&) = delete;
    Zeros& operator=(const Zeros&) = delete;

    ~Zeros()
    {
        if (bytes >= mapFrom)
            munmap(p, bytes);
        else
            std::free(p);
    }

    int32_t* get() const { return p; }

private:
    static constexpr size_t mapFrom = size_t{1} << 20;
    size_t bytes;
    int32_t* p;
};

// Asks for the cache line that holds *p, to be read soon. Always inline: the
// compiler may take a call that only asks for lines as one without effect,
// and drop it.
[[gnu::always_inline]] inline void fetch(const void* p)
{
    __builtin_prefetch(p);
}

// The maximum of p[i] over the i < n with lo <= i <= hi, 0 for none; masks
// stand in for branches, so that the compiler uses vector lanes.
template <int32_t n> [[gnu::always_inline]] inline int32_t maxOf(const int32_t* p, int32_t lo, int32_t hi)
{
    const uint32_t width = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const bool inside = static_cast<uint32_t>(i) - static_cast<uint32_t>(lo) <= width;
        m = max(m, p[i] & -static_cast<int32_t>(inside));
    }
    return m;
}

// maxOf over a block of X and over a superblock's block maxima, built for
// any processor, and on x86-64 also for those with AVX2, whose wider lanes
// halve the time.
struct Kernels {
    int32_t (*inBlock)(const int32_t*, int32_t, int32_t);
    int32_t (*inSpan)(const int32_t*, int32_t, int32_t);
};

int32_t inBlockBase(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<block>(p, lo, hi);
}
int32_t inSpanBase(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<span>(p, lo, hi);
}
#if defined(__x86_64__) && !UNIQUE_BASE_ISA
[[gnu::target("avx2")]] int32_t inBlockWide(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<block>(p, lo, hi);
}
[[gnu::target("avx2")]] int32_t inSpanWide(const int32_t* p, int32_t lo, int32_t hi)
{
    return maxOf<span>(p, lo, hi);
}
#endif

// The kernels this processor runs; built with UNIQUE_BASE_ISA=1, always
// those for any processor, so that the tests run them too.
Kernels kernels()
{
#if defined(__x86_64__) && !UNIQUE_BASE_ISA
    if (__builtin_cpu_supports("avx2"))
        return {inBlockWide, inSpanWide};
#endif
    return {inBlockBase, inSpanBase};
}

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

// A sparse table of maxima over an array of `size` entries: row w holds at i
// the maximum of the 2^w entries from entry i, so that the maximum of any run
// of entries is that of two overlapping runs of 2^w.
class SparseMax {
public:
    SparseMax(const int32_t* entries, int32_t n)
        : size(n), rows(static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n)))), t(static_cast<size_t>(rows) * static_cast<size_t>(n))
    {
        std::copy(entries, entries + size, t.begin());
        for (int32_t w = 1; w < rows; ++w)
            for (int32_t i = 0; i + (1 << w) <= size; ++i)
                t[index(w, i)] = max(t[index(w - 1, i)], t[index(w - 1, i + (1 << (w - 1)))]);
    }

    // The maximum of entries i..j-1, for i < j.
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
    size_t index(int32_t w, int32_t i) const
    {
        return static_cast<size_t>(w) * static_cast<size_t>(size) + static_cast<size_t>(i);
    }

    // The entries of the two runs of 2^w that cover entries i..j-1.
    [[gnu::always_inline]] std::pair<size_t, size_t> halves(int32_t i, int32_t j) const
    {
        const auto w = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(j - i))) - 1;
        return {index(w, i), index(w, j - (1 << w))};
    }

    int32_t size;
    int32_t rows;
    Array<int32_t> t;
};

// What the maximum of X over a range a..b reads, worked out once for fetching
// and for answering. A range within one block reads that block of X; a wider
// one reads the blocks of its ends and the maxima of the blocks l..r-1 between
// them: from one line of block maxima when they stand in one, from the block
// maxima of their superblock when they lie in one, and otherwise from the
// maxima of the end of superblock L and of the start of superblock R, and
// from the sparse table for the superblocks strictly between. A range that
// reaches past the stored slots has its maximum at its end and reads nothing.
// A reversed range reads X on either side of slot z.
struct Plan {
    enum Kind : int32_t { reversed, pastStored, inBlock, twoBlocks, inLine, inSpan, acrossSpans };
    Kind kind;
    int32_t a, b;
    int32_t first, second; // blocks of a and b
    int32_t l, r;          // blocks strictly between them
    int32_t L, R;          // superblocks of blocks l and r - 1
    int32_t z;
};

// A chunk of queries as read, the order they are answered in and their
// answers in input order: room kept from case to case.
struct Chunk {
    std::vector<std::pair<int32_t, int32_t>> ranges; // a and b, as slots
    std::vector<int32_t> order;
    std::vector<std::pair<int32_t, int32_t>> answers; // m, or -m without a repeat; raw[m - 1]
    std::vector<int32_t> partStarts; // where the queries of each part of the case start in `order`

    void reserve(int32_t n, bool sorted)
    {
        if (n > 0 && ranges.size() < static_cast<size_t>(n)) {
            ranges.resize(static_cast<size_t>(n));
            order.resize(static_cast<size_t>(n));
            answers.resize(static_cast<size_t>(n));
        }
        if (sorted)
            partStarts.resize((size_t{1} << bucketBits) + 1);
    }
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
    const Kernels run = kernels();
    Seeds seeds;
    Tabulation hash(seeds());
    Reader in;
    Writer out;
    Chunk work;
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
                throw InputError(onLine(header, "a case of " + std::to_string(M) +
                                                " values is over the limit of " +
                                                std::to_string(maxValues)));

            // The values, padded with -1 to a power-of-two length M. Only the
            // first filler slot is stored: each later one follows another -1,
            // so that its X is its own slot, the largest X can be, and a
            // range that reaches it has its maximum there. raw and X hold the
            // first `stored` slots. Room for up to 2^24 values is asked for
            // at once where the system grants it, so that they are seldom
            // copied as they grow. Only what the values fill is touched; a
            // header may claim more values than follow, so a refusal is no
            // error yet.
            const int32_t padded = static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(max(M, 1))));
            Array<int32_t> raw;
            try {
                raw.reserve(static_cast<size_t>(std::min(padded, reservedValues)));
            } catch (const std::bad_alloc&) {
            }
            for (int32_t i = 0; i < M; ++i)
                raw.push_back(in.number());
            const size_t values = raw.size();
            if (values < static_cast<size_t>(padded))
                raw.push_back(-1);
            M = padded;
            const auto stored = static_cast<int32_t>(raw.size());

            // X, and past it up to a whole block, zeros that no range reads.
            const int32_t blocks = (stored + block - 1) / block;
            const Pages<int32_t> xs(static_cast<size_t>(blocks) * block);
            int32_t* const X = xs.get();
            std::fill(X + stored, X + blocks * block, 0);

            // X[i] is one plus the previous slot holding raw[i].
            {
                const auto valueAt = [&](int32_t i) -> const int32_t& { return raw[static_cast<size_t>(i)]; };
                const size_t entries = static_cast<size_t>(stored) + static_cast<size_t>(stored) / 3 + 1;
                const Zeros table(entries);
                int32_t* const last = table.get();

                // The open-addressed table `last`, probed linearly, holds one
                // plus the latest slot of each value seen so far, 0 in an
                // unused entry. One plus a slot needs the low `idxBits` bits of
                // an entry; the bits above them, short of the sign, hold a tag
                // from the value's hash, so that most entries of other values
                // are passed over without reading their slot's value. A build
                // gives up once its probes past the home entries exceed a
                // budget that random values almost never reach, so that values
                // crafted against a table cost little before the next.
                const auto idxBits = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(stored)));
                const int32_t idxMask = static_cast<int32_t>((uint32_t{1} << idxBits) - 1);
                const uint32_t tagMask = (uint32_t{1} << (31 - idxBits)) - 1;
                bool fresh = true; // the table holds zeros only
                auto viaTable = [&] {
                    if (!std::exchange(fresh, false))
                        std::fill(last, last + entries, 0);
                    auto home = [&](uint32_t h) { return static_cast<size_t>(uint64_t{h} * entries >> 32); };
                    auto tag = [&](uint32_t h) { return static_cast<int32_t>((h & tagMask) << idxBits); };
                    int64_t budget = probesPerSlot * stored + probesSlack;
                    // Each slot's hash is worked out once, when the slot is
                    // `hashAhead` ahead, and kept in `hashes` until its turn.
                    constexpr int32_t hashAhead = 2 * tableAhead;
                    std::array<uint32_t, hashAhead> hashes;
                    for (int32_t i = 0; i < std::min(stored, hashAhead); ++i)
                        hashes[static_cast<size_t>(i)] = hash(valueAt(i));
                    for (int32_t i = 0; i < stored; ++i) {
                        // Fetch ahead the table entry of a later slot and, once
                        // that is at hand, the slot it names, to compare values.
                        uint32_t& slotHash = hashes[static_cast<size_t>(i % hashAhead)];
                        const uint32_t hv = slotHash;
                        if (i + hashAhead < stored) {
                            slotHash = hash(valueAt(i + hashAhead));
                            fetch(&last[home(slotHash)]);
                        }
                        if (i + tableAhead < stored) {
                            const uint32_t h = hashes[static_cast<size_t>((i + tableAhead) % hashAhead)];
                            if (const int32_t e = last[home(h)]; e != 0 && (e & ~idxMask) == tag(h))
                                fetch(&valueAt((e & idxMask) - 1));
                        }
                        const int32_t v = valueAt(i);
                        const int32_t t = tag(hv);
                        size_t h = home(hv);
                        int32_t e = 0;
                        while ((e = last[h]) != 0 && ((e & ~idxMask) != t || valueAt((e & idxMask) - 1) != v)) {
                            if (--budget < 0)
                                return false;
                            h = h + 1 == entries ? 0 : h + 1;
                        }
                        X[i] = e & idxMask;
                        last[h] = t | (i + 1);
                    }
                    return true;
                };

                // Whatever the values: the slots in the order of their values
                // by a stable radix sort on the values' four bytes, from slot
                // order, so that equal values stand in slot order and each
                // slot follows the one before it. The table holds the slots,
                // X the sort's other half, and 4 passes end where they began.
                // O(stored) time.
                auto viaSort = [&] {
                    int32_t* s = last;
                    int32_t* t = X;
                    std::array<std::array<int32_t, 257>, 4> starts{};
                    for (int32_t i = 0; i < stored; ++i)
                        for (size_t d = 0; d < 4; ++d)
                            ++starts[d][(static_cast<uint32_t>(valueAt(i)) >> (8 * d) & 0xff) + 1];
                    std::iota(s, s + stored, 0);
                    for (size_t d = 0; d < 4; ++d) {
                        std::partial_sum(starts[d].begin(), starts[d].end(), starts[d].begin());
                        for (int32_t k = 0; k < stored; ++k)
                            t[starts[d][static_cast<uint32_t>(valueAt(s[k])) >> (8 * d) & 0xff]++] = s[k];
                        std::swap(s, t);
                    }
                    for (int32_t k = 0; k < stored; ++k)
                        X[s[k]] = k > 0 && valueAt(s[k - 1]) == valueAt(s[k]) ? s[k - 1] + 1 : 0;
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
            }
            // The maxima of X over each block, and within each superblock of
            // `span` blocks the maxima from its start up to each block and
            // from each block to its end; a sparse table over the superblocks'
            // maxima. Block maxima stand in whole superblocks, zeros past the
            // last block.
            const int32_t supers = (blocks + span - 1) / span;
            const Pages<int32_t> ofBlocks(3 * static_cast<size_t>(supers) * span + static_cast<size_t>(supers));
            int32_t* const blockTop = ofBlocks.get();
            int32_t* const fromStart = blockTop + supers * span;
            int32_t* const toEnd = fromStart + supers * span;
            int32_t* const superTop = toEnd + supers * span;
            for (int32_t k = 0; k < blocks; ++k)
                blockTop[k] = run.inBlock(X + k * block, 0, block - 1);
            std::fill(blockTop + blocks, blockTop + supers * span, 0);
            for (int32_t t = 0; t < supers; ++t) {
                const int32_t first = t * span, last = std::min(first + span, blocks) - 1;
                fromStart[first] = blockTop[first];
                for (int32_t k = first + 1; k <= last; ++k)
                    fromStart[k] = max(fromStart[k - 1], blockTop[k]);
                toEnd[last] = blockTop[last];
                for (int32_t k = last - 1; k >= first; --k)
                    toEnd[k] = max(toEnd[k + 1], blockTop[k]);
                superTop[t] = fromStart[last];
            }
            // Only a range across three superblocks or more reads it.
            const SparseMax spans(superTop, supers > 2 ? supers : 0);

            // Each query's plan; what it reads is fetched, then its maximum
            // worked out. A start below 1 counts as 1; an end below 1 gives a
            // reversed range. Ends past the last slot act as the last slot.
            auto planOf = [&](int32_t a, int32_t b) {
                Plan q{Plan::reversed, a, b, a / block, max(b, 0) / block, 0, 0, 0, 0, 0};
                if (a > b) {
                    if (a > 0) {
                        // Where a and b part: the widest aligned block that
                        // holds a and not b starts at z.
                        const auto h = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(a ^ max(b, 0)))) - 1;
                        q.z = a >> h << h;
                    }
                    return q;
                }
                if (b >= stored) {
                    q.kind = Plan::pastStored;
                    return q;
                }
                q.l = q.first + 1;
                q.r = q.second;
                q.L = q.l / span;
                q.R = (q.r - 1) / span;
                q.kind = q.first == q.second                ? Plan::inBlock
                         : q.l == q.r                       ? Plan::twoBlocks
                         : q.l / block == (q.r - 1) / block ? Plan::inLine
                         : q.L == q.R                       ? Plan::inSpan
                                                            : Plan::acrossSpans;
                return q;
            };
            auto fetchFor = [&](const Plan& q) {
                switch (q.kind) {
                case Plan::reversed:
                    fetch(&X[std::min(max(q.z - 1, 0), stored - 1)]);
                    fetch(&X[std::min(q.z, stored - 1)]);
                    return;
                case Plan::pastStored:
                    return;
                case Plan::inBlock:
                    fetch(X + q.first * block);
                    return;
                case Plan::twoBlocks:
                    fetch(X + q.first * block);
                    fetch(X + q.second * block);
                    return;
                case Plan::inLine:
                case Plan::inSpan:
                case Plan::acrossSpans:
                    fetch(X + q.second * block); // a's block is read only when needed
                    break;
                }
                if (q.kind == Plan::inLine || q.kind == Plan::inSpan) {
                    for (int32_t k = q.l & -block; k < q.r; k += block)
                        fetch(&blockTop[k]);
                } else if (q.kind == Plan::acrossSpans) {
                    fetch(&toEnd[q.l]);
                    fetch(&fromStart[q.r - 1]);
                    if (q.L + 1 < q.R)
                        spans.fetch(q.L + 1, q.R);
                }
            };
            auto maxFor = [&](const Plan& q) {
                const auto x = [&](int32_t i) { return i < stored ? X[i] : i; };
                if (q.kind == Plan::reversed)
                    return q.z > 0 ? max(x(q.z - 1), x(q.z)) : X[0];
                if (q.kind == Plan::pastStored)
                    return q.b;
                if (q.kind == Plan::inBlock)
                    return run.inBlock(X + q.first * block, q.a % block, q.b % block);
                int32_t m = run.inBlock(X + q.second * block, 0, q.b % block);
                switch (q.kind) {
                case Plan::inLine:
                    m = max(m, run.inBlock(blockTop + (q.l & -block), q.l % block, (q.r - 1) % block));
                    break;
                case Plan::inSpan:
                    m = max(m, run.inSpan(blockTop + q.L * span, q.l % span, (q.r - 1) % span));
                    break;
                case Plan::acrossSpans:
                    m = max(max(m, max(toEnd[q.l], fromStart[q.r - 1])), q.L + 1 < q.R ? spans.over(q.L + 1, q.R) : 0);
                    break;
                default:
                    break;
                }
                // X[i] <= i, so a's block can raise m only while m is below
                // the end of that block; a wide range seldom reads it.
                if (m < (q.first + 1) * block)
                    m = max(m, run.inBlock(X + q.first * block, q.a % block, block - 1));
                return m;
            };
            // The queries are answered a chunk at a time, in one pass that
            // works out each plan `lead` queries ahead of its answer and
            // fetches what the plan reads, and fetches raw[m - 1] `lead`
            // queries ahead of writing the value down; the answers are then
            // written in input order. In a case too large for the cache the
            // pass takes the queries in the order of their ends, so that each
            // reads memory close to what the one before read: the block of
            // its end, the maxima up to it and, as the repeat of a wide range
            // lies mostly near its end, raw[m - 1]; a's block is read only
            // when the maximum found is below that block's end. A chunk holds
            // at most a 16th as many queries as the case has slots.
            const bool sorted = M >= sortFrom;
            const int32_t most = std::clamp(M / 16, chunkLeast, chunkMost);
            const int32_t shift = std::max(0, static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(M - 1))) - bucketBits);
            work.reserve(std::min(Q, most), sorted);
            int32_t pending = 0;
            auto answer = [&] {
                const int32_t n = std::exchange(pending, 0);
                const auto* const ranges = work.ranges.data();
                int32_t* const order = work.order.data();
                auto* const answers = work.answers.data();
                if (sorted) {
                    // The part of the case that holds the end of query k.
                    const auto partOf = [&](int32_t k) { return static_cast<size_t>(max(ranges[k].second, 0) >> shift); };
                    auto& partStarts = work.partStarts;
                    std::fill(partStarts.begin(), partStarts.end(), 0);
                    for (int32_t k = 0; k < n; ++k)
                        ++partStarts[partOf(k) + 1];
                    std::partial_sum(partStarts.begin(), partStarts.end(), partStarts.begin());
                    for (int32_t k = 0; k < n; ++k)
                        order[partStarts[partOf(k)]++] = k;
                }
                const auto query = [&](int32_t j) { return sorted ? order[j] : j; };
                // Query j's plan waits in plans[j % ring] and its maximum in
                // maxima[j % ring].
                constexpr int32_t ring = 2 * lead;
                std::array<Plan, ring> plans;
                std::array<std::pair<int32_t, int32_t>, ring> maxima; // query, and m or -m as in answers
                for (int32_t j = -2 * lead; j < n; ++j) {
                    if (sorted && j + 3 * lead < n)
                        fetch(&ranges[order[j + 3 * lead]]);
                    if (const int32_t k = j + 2 * lead; k < n) {
                        const auto [a, b] = ranges[query(k)];
                        Plan& q = plans[static_cast<size_t>(k % ring)];
                        q = planOf(a, b);
                        fetchFor(q);
                    }
                    if (const int32_t k = j + lead; k >= 0 && k < n) {
                        const Plan& q = plans[static_cast<size_t>(k % ring)];
                        const int32_t m = maxFor(q);
                        if (q.a < m && m <= stored)
                            fetch(&raw[static_cast<size_t>(m - 1)]);
                        maxima[static_cast<size_t>(k % ring)] = {query(k), q.a < m ? m : -m};
                    }
                    if (j >= 0) {
                        const auto [k, m] = maxima[static_cast<size_t>(j % ring)];
                        answers[k] = {m, m > 0 ? (m <= stored ? raw[static_cast<size_t>(m - 1)] : -1) : 0};
                    }
                }
                for (int32_t k = 0; k < n; ++k) {
                    const auto [m, value] = answers[k];
                    if (withMarker && m == 0)
                        out.put(markerLine);
                    if (m > 0)
                        out.line(value);
                    else
                        out.put("OK\n");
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
                    work.ranges[static_cast<size_t>(pending++)] = {a, b};
                    if (pending == most)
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
        failure = onLine(header, "not enough memory for the case that starts here");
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
