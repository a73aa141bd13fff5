// The input and output floor of the solver on all the processors it may use:
// reads every integer of a solver input and writes one short line per query,
// as fast as the machine allows with threads, so that the solver's unpinned
// time can be set against the least that its reading and writing cost when
// helper threads share the work.
//
// The main thread alone reads standard input, in buffers of 1 MiB each cut
// just past its last white space, the token cut short carried to the front
// of the next, and alone writes standard output. The helpers, as many as the
// solver takes here (one fewer than the processors that its affinity mask
// and CPU quota allow, at most 8), parse the numbers of a buffer as
// tokens.hpp parses them into the buffer's own array, while the main thread
// reads the next buffers into a ring of two per helper. The main thread takes the parsed buffers in order and follows the
// cases' headers, values and ranges over their counts of numbers, reading
// only the headers from the arrays; each buffer then goes back to a helper,
// which writes the lines of its ranges into the buffer's own memory for the
// main thread to write out. On one processor the main thread does it all,
// a buffer at a time. The memory is the ring's, whatever the input's size.
#include "../unique/processors.hpp"
#include "tokens.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace floors;

constexpr size_t bufferBytes = size_t{1} << 20; // read into a buffer at a time
constexpr size_t carryMost = 4096;              // the longest token carried to the next buffer
constexpr size_t pad = 128; // past the bytes read: white space, for the loads past the last token
constexpr size_t mostBytes = carryMost + bufferBytes;
constexpr size_t mostNumbers = mostBytes / 2 + 1; // each token but the last takes a white space after it
// A number is a range's first end, which takes "OK\n", or the last of a case,
// which takes the empty line after it, or neither: 3 bytes of lines at most.
constexpr size_t mostLineBytes = 3 * mostNumbers;

volatile uint32_t checksum; // of the integers read

using Parse = size_t (*)(const char* p, const char* cut, int32_t* to);

size_t parsePlain(const char* p, const char* cut, int32_t* to)
{
    return numbersOf<tokenBytesPlain, numberPlain>(p, cut, to);
}

#if defined(__x86_64__)
[[gnu::target("avx2,bmi,bmi2")]] size_t parseAvx2(const char* p, const char* cut, int32_t* to)
{
    return numbersOf<tokenBytesAvx2, numberAvx2>(p, cut, to);
}
#endif

// Where the cases' structure stands between two numbers.
struct Place {
    int64_t valuesLeft = 0; // of the case, still to come
    int64_t endsLeft = 0;   // of its ranges, still to come
    int32_t first = 0;      // the next header's first number, once read
    bool halfHeader = false; // that first number read, the second not yet
    bool closed = false;     // the closing header read: nothing after it counts
};

// Follows the cases over the n numbers from v, from `at` on: tells `lines`
// of the ranges whose first end comes here and of each case's end (an empty
// line), and stops at the closing header. The values and the ranges are
// only counted off; a header's numbers are the only ones read.
template <class Lines>
void follow(Place& at, const int32_t* v, size_t n, Lines& lines)
{
    for (size_t i = 0; i < n && !at.closed;) {
        const auto left = static_cast<int64_t>(n - i);
        if (at.valuesLeft > 0) {
            const int64_t k = std::min(at.valuesLeft, left);
            at.valuesLeft -= k;
            i += static_cast<size_t>(k);
        } else if (at.endsLeft > 0) {
            const int64_t k = std::min(at.endsLeft, left);
            lines.ranges((at.endsLeft + 1) / 2 - (at.endsLeft - k + 1) / 2);
            at.endsLeft -= k;
            i += static_cast<size_t>(k);
            if (at.endsLeft == 0)
                lines.caseEnd();
        } else if (!at.halfHeader) {
            at.first = v[i++];
            at.halfHeader = true;
        } else {
            const int32_t second = v[i++];
            at.halfHeader = false;
            if (at.first == 0 && second == 0) {
                at.closed = true;
            } else {
                at.valuesLeft = at.first;
                at.endsLeft = 2 * int64_t{second};
                if (at.endsLeft == 0)
                    lines.caseEnd();
            }
        }
    }
}

// What follow() tells where only the structure is wanted.
struct NoLines {
    void ranges(int64_t) {}
    void caseEnd() {}
};

// "OK\n" as many times as one copy of it takes.
constexpr size_t patternLines = 1024;
constexpr std::array<char, 3 * patternLines> okLines = [] {
    std::array<char, 3 * patternLines> a{};
    for (size_t i = 0; i < a.size(); i += 3) {
        a[i] = 'O';
        a[i + 1] = 'K';
        a[i + 2] = '\n';
    }
    return a;
}();

// The lines that follow() tells, written from `at` on: a copy of many "OK\n"
// at once for the ranges of a run of them.
struct LineWriter {
    void ranges(int64_t n)
    {
        for (auto left = static_cast<size_t>(n); left > 0;) {
            const size_t k = std::min(left, patternLines);
            std::memcpy(at, okLines.data(), 3 * k);
            at += 3 * k;
            left -= k;
        }
    }
    void caseEnd() { *at++ = '\n'; }

    char* at;
};

// A buffer of the ring: its bytes, the numbers parsed from them and their
// sum, where the cases stand at its first number, and its lines.
struct Buffer {
    std::unique_ptr<char[]> bytes{new char[mostBytes + pad]};
    size_t end = 0; // bytes in it
    size_t cut = 0; // of them, those taken: up to the last white space, or all at the input's end
    std::unique_ptr<int32_t[]> numbers{new int32_t[mostNumbers]};
    size_t count = 0;
    uint32_t sum = 0;
    Place start;
    std::unique_ptr<char[]> lines{new char[mostLineBytes]};
    size_t lineBytes = 0;
    bool parsed = false, lined = false; // the helpers' steps done, told under the lock
};

// Reads into b the token that `before` left cut short, then up to 1 MiB more
// from standard input, and cuts it; false where the input has ended.
bool readInto(Buffer& b, const Buffer* before)
{
    const size_t kept = before ? before->end - before->cut : 0;
    if (kept > 0)
        std::memmove(b.bytes.get(), before->bytes.get() + before->cut, kept);
    b.end = kept;
    bool more = true;
    while (b.end < kept + bufferBytes) {
        const ssize_t got = read(0, b.bytes.get() + b.end, kept + bufferBytes - b.end);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            more = false;
            break;
        }
        b.end += static_cast<size_t>(got);
    }
    std::memset(b.bytes.get() + b.end, ' ', pad);
    // The buffer is taken up to its last white space, or whole at the end of
    // the input, or where the token at its end is longer than any carried
    // (which no input of the format has: it is taken as two).
    b.cut = b.end;
    if (more) {
        const char* p = b.bytes.get();
        while (b.cut > 0 && b.end - b.cut < carryMost && !isSpace(static_cast<unsigned char>(p[b.cut - 1])))
            --b.cut;
        if (b.end - b.cut == carryMost || b.cut == 0)
            b.cut = b.end;
    }
    return more;
}

void parse(Buffer& b, Parse parseNumbers)
{
    b.count = parseNumbers(b.bytes.get(), b.bytes.get() + b.cut, b.numbers.get());
    uint32_t sum = 0;
    for (size_t i = 0; i < b.count; ++i)
        sum += static_cast<uint32_t>(b.numbers[i]);
    b.sum = sum;
}

void writeLines(const Buffer& b)
{
    for (size_t done = 0; done < b.lineBytes;) {
        const ssize_t w = write(1, b.lines.get() + done, b.lineBytes - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
}

void makeLines(Buffer& b)
{
    Place at = b.start;
    LineWriter writer{b.lines.get()};
    follow(at, b.numbers.get(), b.count, writer);
    b.lineBytes = static_cast<size_t>(writer.at - b.lines.get());
}

// The run on one processor: each buffer read, parsed, followed and written
// in turn by the main thread.
uint32_t alone(Parse parseNumbers)
{
    Buffer b;
    Place at;
    uint32_t sum = 0;
    for (bool more = true; more && !at.closed;) {
        more = readInto(b, &b);
        parse(b, parseNumbers);
        sum += b.sum;
        b.start = at;
        NoLines none;
        follow(at, b.numbers.get(), b.count, none);
        makeLines(b);
        writeLines(b);
    }
    return sum;
}

// The run with helpers. Buffer k of the input goes to ring[k % size]; readIn
// counts the buffers read, handed those given to a helper to parse, followed
// those the main thread has followed, lined those given to a helper for
// their lines, and written those written out, whose places in the ring are
// free again. A helper takes lines before parsing, as they free the ring.
class Ring {
public:
    Ring(int32_t helpers, Parse parse)
        : parseNumbers(parse), ring(2 * static_cast<size_t>(helpers))
    {
        for (int32_t h = 0; h < helpers; ++h)
            threads.emplace_back([this] { help(); });
    }

    ~Ring()
    {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        work.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    uint32_t run()
    {
        Place at;
        uint32_t sum = 0;
        bool more = true; // input left to read
        std::unique_lock lock(mutex);
        for (;;) {
            if (followed < readIn && slot(followed).parsed && !at.closed) {
                // The buffer is the main thread's until it is handed on.
                Buffer& b = slot(followed);
                lock.unlock();
                b.start = at;
                sum += b.sum;
                NoLines none;
                follow(at, b.numbers.get(), b.count, none);
                lock.lock();
                ++followed;
                work.notify_one();
            } else if (written < followed && slot(written).lined) {
                Buffer& b = slot(written);
                lock.unlock();
                writeLines(b);
                lock.lock();
                b.parsed = b.lined = false;
                ++written;
            } else if (more && !at.closed && readIn - written < ring.size()) {
                Buffer& b = slot(readIn);
                const Buffer* before = readIn > 0 ? &slot(readIn - 1) : nullptr;
                lock.unlock();
                more = readInto(b, before);
                lock.lock();
                ++readIn;
                work.notify_one();
            } else if (written == followed && (at.closed || (!more && followed == readIn))) {
                return sum;
            } else {
                done.wait(lock);
            }
        }
    }

private:
    Buffer& slot(size_t k) { return ring[k % ring.size()]; }

    void help()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (stop)
                return;
            if (lined < followed) {
                Buffer& b = slot(lined++);
                lock.unlock();
                makeLines(b);
                lock.lock();
                b.lined = true;
                done.notify_one();
            } else if (handed < readIn) {
                Buffer& b = slot(handed++);
                lock.unlock();
                parse(b, parseNumbers);
                lock.lock();
                b.parsed = true;
                done.notify_one();
            } else {
                work.wait(lock);
            }
        }
    }

    const Parse parseNumbers;
    std::vector<Buffer> ring;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable work, done; // for the helpers, and for the main thread
    size_t readIn = 0, handed = 0, followed = 0, lined = 0, written = 0;
    bool stop = false;
};

} // namespace

int main()
{
    Parse parseNumbers = parsePlain;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2"))
        parseNumbers = parseAvx2;
#endif
    const int32_t helpers = unique::helperCount();
    if (helpers == 0) {
        checksum = alone(parseNumbers); // keeps the parse from being optimized away
        return 0;
    }
    Ring ring(helpers, parseNumbers);
    checksum = ring.run();
    return 0;
}
